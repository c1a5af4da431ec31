#pragma once
// The test corpora beside the project, as their MANIFEST.md lists them: every file with the label that
// says what our readers must do with it, and the reference renderings that belong to it.

#include <cstddef>
#include <string>
#include <vector>

// MORVANE_CORPORA_DIR from the build, or the environment variable of that name when it is set.
std::string CorporaDir();

struct CorpusEntry
{
    std::string Path;        // relative to CorporaDir(), e.g. "bmp/bmpsuite/g/pal8.bmp"
    std::string Expectation; // valid, questionable, reject, salvage-or-reject, unsupported-ok, reference, doc
    std::string Note;
    // Lossless reference renderings of this file (PNG, GIF), relative to CorporaDir().
    std::vector<std::string> References;
};

// Entries of one format folder ("bmp", "png", ...), Path relative to CorporaDir(); empty when the
// corpora or that folder are absent.
std::vector<CorpusEntry> CorpusEntries(const std::string &Format);

// True for the labels of files that are meant to be read (not references or documents).
bool IsTestInput(const CorpusEntry &Entry);

// The share of a list that shard Index of Count takes (every Count-th item from Index). A corpus test
// that runs every file through a slow path is split so that each ctest entry stays short.
template <typename T>
std::vector<T> CorpusShard(const std::vector<T> &All, int Index, int Count)
{
    std::vector<T> Share;
    for (std::size_t I = static_cast<std::size_t>(Index); I < All.size(); I += static_cast<std::size_t>(Count))
        Share.push_back(All[I]);
    return Share;
}
