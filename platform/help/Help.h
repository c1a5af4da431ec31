#pragma once
// The help file: HTML pages in a "help" folder installed beside the program, opened in the user's
// browser. Each help context has its page "<context>.html"; "index.html" is the contents and
// "helponhelp.html" explains how to use help.

#include <QString>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>

// The help topics the program opens. Every help command goes through this list, so the pages the
// program needs are the pages it names.
enum class THelpTopic {
    FileManager,
    Acquiring,
    Editing,
    Overview,
    WebPublishing,
    RadialAdjustment,
    IncrementalRename,
    Count
};

// The help context of each topic, in the order above; its page is "<context>.html".
inline constexpr std::array<int, std::size_t(THelpTopic::Count)> kHelpTopicContexts = {130, 370, 380, 500,
                                                                                       560, 590, 600};
static_assert(std::ranges::find(kHelpTopicContexts, 0) == kHelpTopicContexts.end(),
              "every help topic has its context");

// The folder that holds the pages: "help" beside the program, else "../share/morvane/help".
QString HelpFolder();
// Points the help at another folder; tests use it. Empty restores the folder beside the program.
void SetHelpFolder(const QString &Folder);
// The page of a help context, or of the contents when Context is 0.
QString HelpPage(int Context);
QString HelpPage(THelpTopic Topic);

// The help commands; each returns false when its page is missing or the browser cannot be started.
bool ShowHelpContents();
bool ShowHelpContext(THelpTopic Topic);
bool ShowHelpOnHelp();

// How pages are opened; tests replace it. Empty restores the desktop's URL handler.
void SetHelpOpener(std::function<bool(const QUrl &)> Opener);
