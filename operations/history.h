#pragma once

// The versions of a dictionary that its writes replaced.
//
// Before a write replaces or removes a dictionary, the file being replaced
// is kept in ".lexido/NAME/history/" beside it (NAME: the dictionary's file
// name), as "YYYYMMDD-HHMMSS-N.OVD": the time it was replaced, in UTC, and a
// number that makes names of the same second unique. The version is a hard
// link to the replaced file where the filesystem allows (our writes replace a
// file by renaming a new one over it, never write into it, so the link keeps
// the old bytes), else a copy. The newest kKeptVersions of each dictionary
// stay; older ones are removed.
//
// Every write here expects the caller to hold the lock of the dictionary's
// folder (base/folderlock.h), as the write it goes with does.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/fileio.h"

namespace lexido {

inline constexpr std::size_t kKeptVersions = 10;

// The hidden folder beside the dictionaries that holds their own data.
inline constexpr const char* kDataFolderName = ".lexido";

// ".lexido/NAME" in the folder of the dictionary at `dictPath`.
std::string dictionaryDataFolder(const std::string& dictPath);

// ".lexido/NAME/history" in the folder of the dictionary at `dictPath`.
std::string historyFolder(const std::string& dictPath);

struct DictionaryVersion {
    std::size_t number = 0;      // 1 for the newest
    std::string path;            // the kept file
    std::int64_t replacedAt = 0; // when it was replaced: seconds since 1970, UTC
};

// Keeps the file at `dictPath` as the newest version of its history, then
// removes the versions beyond kKeptVersions. Success with nothing done when
// there is no file, or when the newest version is that file already.
IoResult keepVersion(const std::string& dictPath);

// The kept versions of the dictionary at `dictPath` (which need not exist any
// more), newest first. None kept: success and an empty list.
IoResult listVersions(const std::string& dictPath, std::vector<DictionaryVersion>& out);

// The lemmata of a kept version, without any message; nothing for a file
// that cannot be read or does not read as a dictionary.
std::optional<std::size_t> versionLemmaCount(const std::string& versionPath);

enum class RestoreStatus {
    Restored,
    NoSuchVersion, // no version of that number is kept
    ReadFailed,    // the version could not be read (see `error`)
    WriteFailed,   // the dictionary could not be written (see `error`); it is as it was
};

struct RestoreResult {
    RestoreStatus status = RestoreStatus::Restored;
    int error = 0;
    // Keeping the file that the restore replaced (success also when there was none).
    IoResult kept;
    explicit operator bool() const { return status == RestoreStatus::Restored; }
};

// Puts version `number` (1 for the newest) back at `dictPath`, byte for byte,
// replaced whole or not at all. The file there, if any, is kept in the
// history first; if that fails the restore still goes on (see `kept`). A
// deleted dictionary is restored the same way, by its path.
RestoreResult restoreVersion(const std::string& dictPath, std::size_t number);

// Removes every kept version of the dictionary at `dictPath`, and its
// history folder (and the folders above it that are left empty).
IoResult clearHistory(const std::string& dictPath);

// Moves the data folder of the dictionary renamed from `fromPath` to `toPath`
// along with it (into the other folder's ".lexido" when the file moved
// there). Versions that the new name has already are kept beside the moved
// ones, the newest kKeptVersions of both staying. Nothing to move: success.
IoResult moveDictionaryData(const std::string& fromPath, const std::string& toPath);

// The file names of the dictionaries in `folder` that are gone but have
// versions kept, sorted.
std::vector<std::string> deletedDictionaries(const std::string& folder);

// "The previous version of NAME could not be kept: REASON"
std::string versionNotKeptText(const std::string& shownName, int error);

// A sentence for the user (UTF-8) about a restore that did not happen.
std::string describeRestoreFailure(const RestoreResult& result, const std::string& shownPath, std::size_t number);

} // namespace lexido
