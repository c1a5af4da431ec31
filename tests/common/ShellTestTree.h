/*
 * Builds a small folder tree on disk, then swaps in a shell environment whose paths and callbacks
 * lead into it; the destructor puts the earlier environment back. Two callbacks hold this object's
 * address, so it must stay in place while installed, and nested trees must end in reverse order.
 */
#pragma once
// A temporary namespace for shell tests: a home with a desktop, documents and pictures, one
// extra volume, and a trash, installed as the shell environment for the life of the object.
// Opening and the properties box are recorded instead of shown.

#include "common/ByteNamesTempDir.h"
#include "common/QtPrinters.h"
#include "platform/shell/ShellFolder.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QUrl>

#include <gtest/gtest.h>

class ShellTestTree
{
public:
    ShellTestTree()
    {
        // Resolves symbolic links in the temporary path, so that paths built from Root match
        // canonical ones.
        Root = QDir(Temp.path()).canonicalPath();
        Home = Root + "/home";
        Volume = Root + "/volume";
        for (const char *Folder :
             {"home/Desktop/DeskFolder", "home/Documents", "home/Pictures/Holiday", "home/Pictures/Work",
              "home/.hidden/inner", "home/data/config", "volume/photos", "share/applications"})
            QDir(Root).mkpath(Folder);
        WriteFile("home/Desktop/note.txt", "note");
        WriteFile("home/Pictures/a.jpg", "jpg");
        WriteFile("home/Pictures/B.png", "png");
        Saved = GetShellEnvironment();
        // Starts from a fresh value, not from Saved, so no earlier setting carries over.
        ShellEnvironment Environment;
        Environment.Home = Home;
        Environment.Desktop = Home + "/Desktop";
        Environment.Documents = Home + "/Documents";
        Environment.DataHome = Root + "/share";
        Environment.ConfigHome = Home + "/data/config";
        const QString VolumeRoot = Volume;
        Environment.Volumes = [VolumeRoot] {
            return std::vector<ShellVolume>{{"/", "File System", false}, {VolumeRoot, "Photos", true}};
        };
        Environment.OpenUrl = [this](const QUrl &Url) {
            Opened << Url.toString();
            return true;
        };
        // Paths are appended one by one: calls with two paths and then one leave three entries,
        // with no mark between calls.
        Environment.ShowProperties = [this](QWidget *, const QStringList &Paths) { Properties << Paths; };
        SetShellEnvironment(Environment);
    }

    ~ShellTestTree() { SetShellEnvironment(Saved); }

    // The parent folder must already exist. A failed open ends only this function, not its caller.
    void WriteFile(const QString &Relative, const QByteArray &Data) const
    {
        QFile File(Root + '/' + Relative);
        ASSERT_TRUE(File.open(QIODevice::WriteOnly)) << Relative.toStdString();
        File.write(Data);
    }

    QString Path(const QString &Relative) const { return Root + '/' + Relative; }

    TByteNamesTempDir Temp;
    QString Root;
    QString Home;
    QString Volume;
    QStringList Opened;
    QStringList Properties;

private:
    ShellEnvironment Saved;
};
