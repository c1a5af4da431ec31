#include "ShellCommands.h"

#include "platform/files/FileNames.h"
#include "platform/files/FileOperations.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMenu>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Verb
{
    QString Name;
    QString Caption;
};

class ItemsContextMenu : public ShellContextMenu
{
public:
    explicit ItemsContextMenu(std::vector<ShellTarget> Targets) : Targets(std::move(Targets))
    {
        Verbs.push_back({"open", QObject::tr("&Open")});
        const bool AllFiles = std::all_of(this->Targets.begin(), this->Targets.end(),
                                          [](const ShellTarget &Target) { return Target.FileSystem; });
        const bool AllPaths = std::all_of(this->Targets.begin(), this->Targets.end(),
                                          [](const ShellTarget &Target) { return !Target.Path.isEmpty(); });
        if (AllFiles)
            Verbs.push_back({"delete", QObject::tr("&Delete")});
        if (AllPaths)
            Verbs.push_back({"properties", QObject::tr("P&roperties")});
    }

    bool QueryContextMenu(QMenu &Menu, int First, int Last, std::uint32_t Flags) override
    {
        const int Count = (Flags & CMF::DEFAULTONLY) ? 1 : static_cast<int>(Verbs.size());
        bool Added = false;
        for (int Index = 0; Index < Count && First + Index <= Last; ++Index) {
            QAction *Action = Menu.addAction(Verbs[Index].Caption);
            Action->setData(First + Index);
            if (Index == 0)
                Menu.setDefaultAction(Action);
            Added = true;
        }
        return Added;
    }

    bool InvokeCommand(int Offset, QWidget *Owner) override
    {
        if (Offset < 0 || Offset >= static_cast<int>(Verbs.size()))
            return false;
        return InvokeCommand(Verbs[Offset].Name, Owner);
    }

    bool InvokeCommand(const QString &Name, QWidget *Owner) override
    {
        const ShellEnvironment &Environment = GetShellEnvironment();
        const bool Known =
            std::any_of(Verbs.begin(), Verbs.end(), [&](const Verb &V) { return V.Name == Name; });
        if (!Known || Targets.empty())
            return false;
        if (Name == "open") {
            bool Opened = true;
            for (const ShellTarget &Target : Targets)
                Opened = Environment.OpenUrl && Environment.OpenUrl(Target.Url) && Opened;
            return Opened;
        }
        if (Name == "delete") {
            bool Deleted = true;
            for (const ShellTarget &Target : Targets)
                Deleted = MoveToTrash(Target.Path, nullptr) && Deleted;
            return Deleted;
        }
        QStringList Paths;
        for (const ShellTarget &Target : Targets)
            Paths << Target.Path;
        if (!Environment.ShowProperties)
            return false;
        Environment.ShowProperties(Owner, Paths);
        return true;
    }

private:
    std::vector<ShellTarget> Targets;
    std::vector<Verb> Verbs;
};

QString SystemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool Exists(const QByteArray &Path)
{
    struct stat Info;
    return lstat(Path.constData(), &Info) == 0;
}

// The name an item takes in the trash: its own, cut short where "<name>.9999.trashinfo" would pass
// the longest name a folder takes. Its .trashinfo keeps the whole original path, so nothing is lost;
// the cut falls between characters.
QString NameForTrashInfo(const QString &Base)
{
    const qsizetype Longest = NAME_MAX - qsizetype(sizeof ".9999.trashinfo" - 1);
    QByteArray Bytes = FileNameToBytes(Base);
    if (Bytes.size() <= Longest)
        return Base;
    qsizetype Cut = Longest;
    while (Cut > 0 && (static_cast<unsigned char>(Bytes[Cut]) & 0xC0) == 0x80)
        --Cut;
    Bytes.truncate(Cut);
    return FileNameFromBytes(Bytes);
}

// Creates info/<name>.trashinfo exclusively, so two deletions of equal names never share one. A
// name already taken in files/ (an item whose info file went missing) is passed over too.
bool ReserveTrashName(const QString &FilesDir, const QString &InfoDir, const QString &Base,
                      const QString &Original, QString *Name)
{
    const QByteArray Info =
        "[Trash Info]\nPath=" + FileNameToBytes(Original).toPercentEncoding("/") +
        "\nDeletionDate=" + QDateTime::currentDateTime().toString("yyyy-MM-ddThh:mm:ss").toLatin1() + "\n";
    const QString Short = NameForTrashInfo(Base);
    for (int Attempt = 1; Attempt < 10000; ++Attempt) {
        // In one pass: a second arg() would take a "%1" in the name for its own place.
        const QString Candidate =
            Attempt == 1 ? Short : QStringLiteral("%1.%2").arg(Short, QString::number(Attempt));
        if (Exists(FileNameToBytes(FilesDir + '/' + Candidate)))
            continue;
        const QByteArray InfoPath = FileNameToBytes(InfoDir + '/' + Candidate + ".trashinfo");
        const int Fd = open(InfoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (Fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        // A full volume takes the empty file and refuses its text; an item without its info could
        // not be restored, so it is not moved at all.
        bool Written = write(Fd, Info.constData(), static_cast<size_t>(Info.size())) == Info.size();
        int Reason = Written ? 0 : (errno ? errno : ENOSPC);
        if (close(Fd) != 0 && Written) {
            Written = false;
            Reason = errno;
        }
        if (!Written) {
            unlink(InfoPath.constData());
            errno = Reason;
            return false;
        }
        *Name = Candidate;
        return true;
    }
    errno = EEXIST;
    return false;
}

// The top of the volume that holds Path: the highest folder above it on the same device.
QByteArray VolumeTopOf(const QByteArray &Path)
{
    struct stat Info;
    QByteArray Top = Path.left(std::max<qsizetype>(1, Path.lastIndexOf('/')));
    if (stat(Top.constData(), &Info) != 0)
        return {};
    const dev_t Device = Info.st_dev;
    while (Top != "/") {
        const QByteArray Parent = Top.left(std::max<qsizetype>(1, Top.lastIndexOf('/')));
        if (stat(Parent.constData(), &Info) != 0 || Info.st_dev != Device)
            break;
        Top = Parent;
    }
    return Top;
}

// A folder of the trash that is this user's own: made with 0700 when missing, and neither a link
// nor another user's folder when found.
bool OwnTrashFolder(const QByteArray &Path)
{
    if (mkdir(Path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat Info;
    if (lstat(Path.constData(), &Info) != 0)
        return false;
    if (!S_ISDIR(Info.st_mode) || Info.st_uid != getuid()) {
        errno = EPERM;
        return false;
    }
    return true;
}

// The trash of the volume whose top is Top: "$top/.Trash/$uid" where the administrator made
// "$top/.Trash" a sticky folder (not a link), else "$top/.Trash-$uid". Empty when neither can be
// used, with errno telling why.
QString VolumeTrashDir(const QByteArray &Top)
{
    const QByteArray Base = Top == "/" ? QByteArray() : Top;
    const QByteArray Uid = QByteArray::number(static_cast<qulonglong>(getuid()));
    const QByteArray Shared = Base + "/.Trash";
    struct stat Info;
    if (lstat(Shared.constData(), &Info) == 0 && S_ISDIR(Info.st_mode) && (Info.st_mode & S_ISVTX) &&
        OwnTrashFolder(Shared + '/' + Uid))
        return FileNameFromBytes(Shared + '/' + Uid);
    const QByteArray Own = Base + "/.Trash-" + Uid;
    if (!OwnTrashFolder(Own))
        return {};
    return FileNameFromBytes(Own);
}

// Moves Absolute into the trash folder Trash: its info is written and checked first, then the
// item is renamed into files/ without replacing anything. Original is the path the info keeps.
// 0 or the errno of the failure; the item stays where it was on failure.
int MoveIntoTrash(const QString &Trash, const QString &Absolute, const QString &Original)
{
    const QString Files = Trash + "/files";
    const QString Info = Trash + "/info";
    QString Name;
    if (!OwnTrashFolder(FileNameToBytes(Files)) || !OwnTrashFolder(FileNameToBytes(Info)) ||
        !ReserveTrashName(Files, Info, Absolute.mid(Absolute.lastIndexOf('/') + 1), Original, &Name))
        return errno ? errno : EIO;
    // A trashed item never replaces another one that appeared under its name meanwhile.
    const int Reason = RenameWithoutReplacing(Absolute, Files + '/' + Name);
    if (Reason != 0)
        unlink(FileNameToBytes(Info + '/' + Name + ".trashinfo").constData());
    return Reason;
}

} // namespace

std::unique_ptr<ShellContextMenu> MakeShellContextMenu(std::vector<ShellTarget> Targets)
{
    if (Targets.empty())
        return nullptr;
    return std::make_unique<ItemsContextMenu>(std::move(Targets));
}

bool MoveToTrash(const QString &Path, QString *Error)
{
    // The path is taken apart as text and reached through its bytes: a name that is not valid
    // UTF-8 must move itself, never the file whose name only looks like it.
    const QString Absolute = AbsoluteFileName(Path);
    const QByteArray From = FileNameToBytes(Absolute);
    if (Path.isEmpty() || !Exists(From)) {
        if (Error)
            *Error = QObject::tr("%1 does not exist.").arg(FileNameForDisplay(Path));
        return false;
    }
    const QString Trash = GetShellEnvironment().TrashDir();
    if (!QDir().mkpath(Trash)) {
        if (Error)
            *Error = SystemError();
        return false;
    }
    int Reason = MoveIntoTrash(Trash, Absolute, Absolute);
    if (Reason == 0)
        return true;
    if (Reason == EXDEV) {
        // Another volume keeps its own trash at its top, whose info names the item relative to it.
        const QByteArray Top = VolumeTopOf(From);
        const QString VolumeTrash = Top.isEmpty() ? QString() : VolumeTrashDir(Top);
        if (VolumeTrash.isEmpty()) {
            Reason = errno ? errno : EXDEV;
        } else {
            const QString Relative = FileNameFromBytes(Top == "/" ? From.mid(1) : From.mid(Top.size() + 1));
            Reason = MoveIntoTrash(VolumeTrash, Absolute, Relative);
            if (Reason == 0)
                return true;
        }
    }
    if (Error)
        *Error = QString::fromLocal8Bit(std::strerror(Reason));
    return false;
}
