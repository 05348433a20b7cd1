/*
 * Keeps, lists, restores and clears the replaced versions of a dictionary, and carries them along
 * when a dictionary is renamed or found deleted. Every path comes from the dictionary's path
 * through dataRootOf, dictionaryDataFolder and historyFolder. A file counts as a version only by
 * its name, which parseVersionName turns into a time and serial and versionFileName builds back.
 * readVersions is the one place that orders versions, newest first, so its front is the newest and
 * index i is version number i + 1 everywhere. New names come from placeVersion, which steps past
 * serials already taken, and each addition ends with removeOldVersions trimming the folder.
 */
#include "operations/history.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string_view>

#include "base/lines.h"
#include "codec/packedfile.h"

namespace lexido {
namespace {

// The last part of historyFolder's path, and the one entry name that moveDictionaryData merges
// instead of renaming.
constexpr const char* kHistoryFolderName = "history";
// Matched case-sensitively by parseVersionName; versionFileName appends it.
constexpr std::string_view kVersionExtension = ".OVD";

// An empty folder gives the bare name, and a folder ending in a slash gets no second one, so
// joinPath("/", "x") is "/x".
std::string joinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// A path with no slash lies in "."; one whose only slash is its first character lies in "/". So
// "/words" gives "/" and "a/b/words" gives "a/b".
std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string fileNameOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The .lexido folder beside the dictionary: "a/words" gives "a/.lexido".
std::string dataRootOf(const std::string& dictPath)
{
    return joinPath(folderOf(dictPath), kDataFolderName);
}

// A kept version's file name, taken apart.
struct VersionName {
    // Seconds since 1970, read as UTC through timegm.
    std::int64_t time = 0;
    // Tells apart versions of the same second; the higher one sorts as newer.
    unsigned long serial = 0;
    // The file name alone, without its folder.
    std::string name;
};

bool allDigits(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// "YYYYMMDD-HHMMSS-N.OVD"; anything else in the folder is not a version.
std::optional<VersionName> parseVersionName(const std::string& name)
{
    const std::string_view text = name;
    // Positions are: the date at 0-7, a dash at 8, the clock at 9-14, a dash at 15, and the serial
    // from 16 up to the extension. A 22-character name therefore has a 2-digit serial. An empty
    // serial fails allDigits, so a name shorter than 21 characters never passes.
    if (text.size() < 18 || !text.ends_with(kVersionExtension) || text[8] != '-' || text[15] != '-')
        return std::nullopt;
    const std::string_view date = text.substr(0, 8);
    const std::string_view clock = text.substr(9, 6);
    const std::string_view serial = text.substr(16, text.size() - 16 - kVersionExtension.size());
    // Nine digits stay below 4294967296, so stoul cannot go out of range even where unsigned long
    // has 32 bits.
    if (!allDigits(date) || !allDigits(clock) || !allDigits(serial) || serial.size() > 9)
        return std::nullopt;
    auto number = [](std::string_view digits) { return std::stoi(std::string(digits)); };
    std::tm tm{};
    tm.tm_year = number(date.substr(0, 4)) - 1900;
    tm.tm_mon = number(date.substr(4, 2)) - 1;
    tm.tm_mday = number(date.substr(6, 2));
    tm.tm_hour = number(clock.substr(0, 2));
    tm.tm_min = number(clock.substr(2, 2));
    tm.tm_sec = number(clock.substr(4, 2));
    VersionName version;
    // timegm reads the fields as UTC, the inverse of the gmtime_r in versionFileName, so a name
    // built from a time parses back to that time.
    version.time = static_cast<std::int64_t>(::timegm(&tm));
    version.serial = std::stoul(std::string(serial));
    version.name = name;
    return version;
}

std::string versionFileName(std::int64_t time, unsigned long serial)
{
    const auto seconds = static_cast<std::time_t>(time);
    std::tm tm{};
    ::gmtime_r(&seconds, &tm);
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d-%lu", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, serial);
    return std::string(text) + std::string(kVersionExtension);
}

// The versions in a history folder, newest first; a folder that is not there
// holds none.
IoResult readVersions(const std::string& folder, std::vector<VersionName>& out)
{
    out.clear();
    std::vector<std::string> names;
    if (const IoResult listed = folderEntries(folder, names); !listed)
        return listed.error == ENOENT ? IoResult{} : listed;
    for (const std::string& name : names)
        if (std::optional<VersionName> version = parseVersionName(name))
            out.push_back(std::move(*version));
    std::sort(out.begin(), out.end(), [](const VersionName& a, const VersionName& b) {
        // The newer time comes first, and within one second the higher serial does, so front() is
        // always the newest kept version.
        return a.time != b.time ? a.time > b.time : a.serial > b.serial;
    });
    return {};
}

// Removes the versions beyond the newest kKeptVersions. What cannot be
// removed stays: it costs room, not words.
void removeOldVersions(const std::string& folder)
{
    std::vector<VersionName> versions;
    if (!readVersions(folder, versions))
        return;
    // Because the list is newest first, indexes from kKeptVersions on are the oldest versions:
    // with 10 kept and 13 present, the last three are deleted. Failures of deleteFile are not
    // checked.
    for (std::size_t i = kKeptVersions; i < versions.size(); ++i)
        deleteFile(joinPath(folder, versions[i].name));
}

// Puts a file under a version name of its time in `folder`, the first free
// serial number from `serial` on; `place` links, copies or moves it there.
template <typename Place>
IoResult placeVersion(const std::string& folder, std::int64_t time, unsigned long serial, Place place)
{
    // Makes up to 1001 tries: serial, serial + 1 and so on. Only an EEXIST failure moves on to the
    // next serial, so `place` must report a taken name with EEXIST. Success, any other error, or
    // the last EEXIST is returned.
    for (int attempt = 0;; ++attempt, ++serial) {
        const IoResult placed = place(joinPath(folder, versionFileName(time, serial)));
        if (placed || placed.error != EEXIST || attempt >= 1000)
            return placed;
    }
}

bool sameFile(const std::string& a, const std::string& b)
{
    FileIdentity first;
    FileIdentity second;
    // Both files must be identified; a failure for either counts as different files. The same
    // device and inode means the same file, as with a hard link.
    return identifyFile(a, first) && identifyFile(b, second) && first.device == second.device &&
           first.inode == second.inode;
}

// Moves the versions of one history folder into another, under free names.
IoResult joinHistories(const std::string& from, const std::string& to)
{
    if (const IoResult made = makeFolder(to); !made)
        return made;
    std::vector<VersionName> versions;
    if (const IoResult read = readVersions(from, versions); !read)
        return read;
    IoResult result;
    for (const VersionName& version : versions) {
        const std::string source = joinPath(from, version.name);
        // Each version keeps its own time and starts from its own serial, moving to a later serial
        // only where that name is taken in `to`.
        const IoResult moved = placeVersion(to, version.time, version.serial,
                                            [&](const std::string& target) { return renameNoReplace(source, target); });
        // The first failure is the one returned; later versions are still tried.
        if (!moved && result)
            result = moved;
    }
    // Trims the joined folder to the newest kKeptVersions of both histories together.
    removeOldVersions(to);
    // `from` is removed only when every version has left it; the result of that removal is not
    // checked.
    if (result)
        removeFolder(from);
    return result;
}

} // namespace

std::string dictionaryDataFolder(const std::string& dictPath)
{
    // "a/words" gives "a/.lexido/words"; a path with no folder gives "./.lexido/words".
    return joinPath(dataRootOf(dictPath), fileNameOf(dictPath));
}

std::string historyFolder(const std::string& dictPath)
{
    return joinPath(dictionaryDataFolder(dictPath), kHistoryFolderName);
}

IoResult keepVersion(const std::string& dictPath)
{
    if (const IoResult exists = fileExists(dictPath); !exists)
        return exists.error == ENOENT ? IoResult{} : exists;
    const std::string history = historyFolder(dictPath);
    // The outer folders are made before the ones inside them.
    for (const std::string& folder : {dataRootOf(dictPath), dictionaryDataFolder(dictPath), history})
        if (const IoResult made = makeFolder(folder); !made)
            return made;
    std::vector<VersionName> versions;
    if (const IoResult read = readVersions(history, versions); !read)
        return read;
    auto now = static_cast<std::int64_t>(std::time(nullptr));
    unsigned long serial = 1;
    if (!versions.empty()) {
        // Kept already, and not replaced since (a write that failed).
        if (sameFile(dictPath, joinPath(history, versions.front().name)))
            return {};
        // A clock set back never makes the new version look older than a
        // kept one, which would then be removed before it.
        if (versions.front().time >= now) {
            // Example: the newest kept version has second T and serial 2, and now is T or earlier.
            // The new version then takes T and serial 3, so it sorts first.
            now = versions.front().time;
            serial = versions.front().serial + 1;
        }
    }
    if (const IoResult kept = placeVersion(history, now, serial,
                                           [&](const std::string& target) { return linkOrCopyFile(dictPath, target); });
        !kept)
        return kept;
    // Reached only after the version was placed; a failed placement returns above without
    // trimming.
    removeOldVersions(history);
    return {};
}

IoResult listVersions(const std::string& dictPath, std::vector<DictionaryVersion>& out)
{
    out.clear();
    const std::string history = historyFolder(dictPath);
    std::vector<VersionName> versions;
    if (const IoResult read = readVersions(history, versions); !read)
        return read;
    // Numbers follow readVersions' newest-first order, so index 0 is version 1.
    for (std::size_t i = 0; i < versions.size(); ++i)
        out.push_back({i + 1, joinPath(history, versions[i].name), versions[i].time});
    return {};
}

std::optional<std::size_t> versionLemmaCount(const std::string& versionPath)
{
    std::string bytes;
    if (!readWholeFile(versionPath, bytes))
        return std::nullopt;
    // The decoded text goes into an uninitialized buffer of kDecodeBufferSize bytes; only the
    // first `length` bytes, as unpackPackedBytes reports them, are counted.
    const auto text = std::make_unique_for_overwrite<char[]>(kDecodeBufferSize);
    std::size_t length = 0;
    std::string message;
    // A file that does not unpack gives no count, and its message is dropped.
    if (!unpackPackedBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), text.get(),
                           kDecodeBufferSize, length, message))
        return std::nullopt;
    return countLines(std::string_view(text.get(), length));
}

RestoreResult restoreVersion(const std::string& dictPath, std::size_t number)
{
    RestoreResult result;
    std::vector<DictionaryVersion> versions;
    if (const IoResult listed = listVersions(dictPath, versions); !listed) {
        // A listing failure counts as a failed read; nothing has changed yet.
        result.status = RestoreStatus::ReadFailed;
        result.error = listed.error;
        return result;
    }
    // Numbers start at 1, so 0 and anything above the count are out of range.
    if (number == 0 || number > versions.size()) {
        result.status = RestoreStatus::NoSuchVersion;
        return result;
    }
    // Read before the current file is kept: keeping it may remove the oldest
    // version, which may be this one.
    std::string bytes;
    if (const IoResult read = readWholeFile(versions[number - 1].path, bytes); !read) {
        result.status = RestoreStatus::ReadFailed;
        result.error = read.error;
        return result;
    }
    // A failure here is only recorded in `kept`; the write goes on.
    result.kept = keepVersion(dictPath);
    // On success the status stays Restored, its default.
    if (const IoResult written = writeFileAtomically(dictPath, bytes.data(), bytes.size()); !written) {
        result.status = RestoreStatus::WriteFailed;
        result.error = written.error;
    }
    return result;
}

IoResult clearHistory(const std::string& dictPath)
{
    const std::string history = historyFolder(dictPath);
    std::vector<std::string> names;
    if (const IoResult listed = folderEntries(history, names); !listed)
        return listed.error == ENOENT ? IoResult{} : listed;
    IoResult result;
    // Every entry goes, whether its name is a version's or not. Each failure is noted, the first
    // one is returned, and the rest are still tried.
    for (const std::string& name : names)
        if (const IoResult removed = deleteFile(joinPath(history, name)); !removed && result)
            result = removed;
    // While any entry is left, the folder is not removed.
    if (!result)
        return result;
    if (const IoResult removed = removeFolder(history); !removed)
        return removed;
    // The folders above go with it when nothing else is in them.
    removeFolder(dictionaryDataFolder(dictPath));
    removeFolder(dataRootOf(dictPath));
    return {};
}

IoResult moveDictionaryData(const std::string& fromPath, const std::string& toPath)
{
    const std::string from = dictionaryDataFolder(fromPath);
    const std::string to = dictionaryDataFolder(toPath);
    // Two paths with the same data folder, such as the same file name in the same folder, have
    // nothing to move.
    if (from == to)
        return {};
    std::vector<std::string> names;
    if (const IoResult listed = folderEntries(from, names); !listed)
        return listed.error == ENOENT ? IoResult{} : listed;
    if (const IoResult made = makeFolder(dataRootOf(toPath)); !made)
        return made;
    // First tries to move the whole folder in one rename. It fails with EEXIST or ENOTEMPTY when
    // the new name has a data folder already.
    const IoResult moved = renameNoReplace(from, to);
    if (moved) {
        // The old .lexido is also removed when possible; the result is not checked.
        removeFolder(dataRootOf(fromPath));
        return {};
    }
    if (moved.error != EEXIST && moved.error != ENOTEMPTY)
        return moved;
    // The new name has data of its own (a dictionary of that name was
    // deleted): the versions join its history; anything else moves where the
    // new name has nothing of that name.
    IoResult result;
    for (const std::string& name : names) {
        const std::string source = joinPath(from, name);
        const std::string target = joinPath(to, name);
        // Entries come from the listing made before the rename was tried.
        IoResult step = name == kHistoryFolderName ? joinHistories(source, target) : renameNoReplace(source, target);
        // An EEXIST failure leaves that entry in `from` without reporting an error; the first
        // failure of any other kind is returned.
        if (!step && step.error != EEXIST && result)
            result = step;
    }
    // The results of these removals are not checked.
    removeFolder(from);
    removeFolder(dataRootOf(fromPath));
    return result;
}

std::vector<std::string> deletedDictionaries(const std::string& folder)
{
    std::vector<std::string> names;
    std::vector<std::string> deleted;
    // An empty folder means the current one; any listing failure gives an empty list.
    if (!folderEntries(joinPath(folder.empty() ? "." : folder, kDataFolderName), names))
        return deleted;
    for (const std::string& name : names) {
        const std::string dictPath = joinPath(folder.empty() ? "." : folder, name);
        // A name counts as gone only when its file check fails with ENOENT. A file that is there,
        // or a check that fails otherwise, is skipped.
        if (fileExists(dictPath).error != ENOENT)
            continue;
        std::vector<DictionaryVersion> versions;
        // A data folder with no version kept, or whose history cannot be listed, is not reported.
        if (listVersions(dictPath, versions) && !versions.empty())
            deleted.push_back(name);
    }
    std::sort(deleted.begin(), deleted.end());
    return deleted;
}

std::string versionNotKeptText(const std::string& shownName, int error)
{
    return "The previous version of " + shownName + " could not be kept: " + systemErrorText(error);
}

std::string describeRestoreFailure(const RestoreResult& result, const std::string& shownPath, std::size_t number)
{
    const std::string version = "version " + std::to_string(number) + " of " + shownPath;
    // Restored gives an empty string. WriteFailed, and any value the switch does not return for,
    // falls through to the last sentence.
    switch (result.status) {
    case RestoreStatus::Restored:
        return {};
    case RestoreStatus::NoSuchVersion:
        return "No " + version + " is kept; nothing was restored.";
    case RestoreStatus::ReadFailed:
        return "Cannot read " + version + ": " + systemErrorText(result.error) + ". Nothing was restored.";
    case RestoreStatus::WriteFailed:
        break;
    }
    return "Cannot restore " + version + ": " + systemErrorText(result.error) + ". " + shownPath + " is as it was.";
}

} // namespace lexido
