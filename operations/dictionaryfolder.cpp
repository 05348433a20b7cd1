/*
 * Works out where the dictionaries live and how that choice is remembered. The settings file is
 * one escaped `folder=` line: writeFolderSettings produces it and readFolderSettings parses it
 * back through unescapeValue. rememberedFolder builds on the reader. Folder paths are compared
 * through comparableFolder (canonical when possible) and handed out by withTrailingSlash with one
 * trailing "/". The host editor search walks each distinct drive_c folder to a fixed depth without
 * following links.
 */
#include "operations/dictionaryfolder.h"

#include <algorithm>
#include <cerrno>
#include <string_view>

namespace lexido {
namespace {

// The settings file is a few lines; anything far larger is not ours.
constexpr std::size_t kLargestSettingsFile = 64 * 1024;
constexpr std::string_view kFolderKey = "folder";

// Keeps a lone "/" so the root never becomes empty: "/a//" gives "/a", "/" stays "/".
std::string withoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The canonical form of a folder, or the folder as given (without trailing
// slashes) when it cannot be resolved.
std::string comparableFolder(const std::string& folder)
{
    std::string canonical;
    if (canonicalPath(folder, canonical))
        return canonical;
    return withoutTrailingSlashes(folder);
}

// An XDG base folder: the variable's value when it is an absolute path, else
// the default below the home folder.
std::string baseFolder(const std::string& value, const std::string& home, const char* defaultBelowHome)
{
    if (!value.empty() && value.front() == '/')
        return withoutTrailingSlashes(value);
    return withoutTrailingSlashes(home) + defaultBelowHome;
}

// Makes `path` and every folder above it that is missing.
IoResult makeFolders(const std::string& path)
{
    const std::string folder = withoutTrailingSlashes(path);
    // The search starts at index 1 so the leading root slash yields no empty prefix; "/a/b/c"
    // makes "/a", then "/a/b", then "/a/b/c", top down, stopping at the first failure.
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1)) {
        if (const IoResult made = makeFolder(folder.substr(0, slash)); !made)
            return made;
    }
    return makeFolder(folder);
}

// The inverse of unescapeValue, so every byte but a backslash, CR or LF is written as is: "a\nb"
// is stored as the four characters a, backslash, n, b, keeping each value on one line.
std::string escapeValue(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (const char c : value) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The value with its escapes undone; nothing for an unknown escape, a lone
// backslash at the end or a NUL byte, which no path holds.
std::optional<std::string> unescapeValue(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\0')
            return std::nullopt;
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash as the last byte escapes nothing, so the whole value is refused.
        if (++i == value.size())
            return std::nullopt;
        switch (value[i]) {
        case '\\':
            out += '\\';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

// Depth 0 is drive_c itself; children are entered only while depth is below kHostSearchDepth, so
// folders down to that many levels below drive_c are checked, e.g. drive_c/Program Files/Orvel/ at
// depth 2.
void searchForHost(const std::string& folder, int depth, std::vector<std::string>& found)
{
    if (fileExists(folder + "/" + kHostEditorExecutable))
        found.push_back(folder + "/");
    if (depth >= kHostSearchDepth)
        return;
    std::vector<std::string> names;
    if (!folderEntries(folder, names))
        return;
    for (const std::string& name : names) {
        const std::string child = folder + "/" + name;
        // Links are not entered, so a prefix's links back into the user's own folders are never
        // walked.
        if (folderExists(child, LinkFollowing::DoNotFollow))
            searchForHost(child, depth + 1, found);
    }
}

} // namespace

std::string withTrailingSlash(std::string path)
{
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

CopyKind copyKindOf(const std::string& executablePath, const std::string& installBinDir)
{
    const std::size_t slash = executablePath.find_last_of('/');
    if (installBinDir.empty() || slash == std::string::npos)
        return CopyKind::Portable;
    // An executable directly in the root has its slash at index 0, whose folder is "/" rather than
    // an empty string; "/usr/bin/lexido" gives "/usr/bin".
    const std::string executableFolder = slash == 0 ? std::string("/") : executablePath.substr(0, slash);
    return comparableFolder(executableFolder) == comparableFolder(installBinDir) ? CopyKind::Installed
                                                                                 : CopyKind::Portable;
}

std::string settingsFilePath(const FolderEnvironment& environment)
{
    return baseFolder(environment.configHome, environment.home, "/.config") + "/lexido/lexido.conf";
}

std::string userDictionaryFolder(const FolderEnvironment& environment)
{
    return baseFolder(environment.dataHome, environment.home, "/.local/share") + "/lexido/";
}

FolderSettings readFolderSettings(const std::string& settingsPath)
{
    FolderSettings settings;
    std::string text;
    settings.error = readWholeFile(settingsPath, text, kLargestSettingsFile);
    // A failed read (missing file, error) returns with no folder; only a file over
    // kLargestSettingsFile, which reports EFBIG, counts as damaged.
    if (!settings.error) {
        settings.damaged = settings.error.error == EFBIG;
        return settings;
    }
    // key=value lines; "#" begins a comment line; unknown keys are left alone.
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string_view line(text.data() + start, end - start);
        // For a last line without a newline this moves past the end, which ends the loop.
        start = end + 1;
        // Drops the CR of a CRLF line so the value does not end in it.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::size_t equals = line.find('=');
        if (line.empty() || line.front() == '#' || equals == std::string_view::npos)
            continue;
        if (line.substr(0, equals) != kFolderKey)
            continue;
        const std::optional<std::string> value = unescapeValue(line.substr(equals + 1));
        // The last `folder` line decides: a later bad value (not absolute, empty or badly escaped)
        // clears a good earlier one.
        settings.folder = value && !value->empty() && value->front() == '/' ? withTrailingSlash(*value) : std::string();
    }
    // Read but without a usable absolute folder means damaged.
    settings.damaged = settings.folder.empty();
    return settings;
}

IoResult writeFolderSettings(const std::string& settingsPath, const std::string& folder)
{
    const std::size_t slash = settingsPath.find_last_of('/');
    // A path with no slash or only the root's slash has no folder to make.
    if (slash != std::string::npos && slash > 0) {
        if (const IoResult made = makeFolders(settingsPath.substr(0, slash)); !made)
            return made;
    }
    const std::string text = "# Lexido: the dictionary folder last used.\n" + std::string(kFolderKey) + "=" +
                             escapeValue(withTrailingSlash(folder)) + "\n";
    return writeFileAtomically(settingsPath, text.data(), text.size());
}

std::string rememberedFolder(const std::string& settingsPath)
{
    const FolderSettings settings = readFolderSettings(settingsPath);
    // readFolderSettings leaves the folder empty on any read failure, so one check covers missing,
    // unreadable and damaged files.
    if (settings.folder.empty() || !folderExists(settings.folder))
        return {};
    return settings.folder;
}

std::vector<std::string> findHostEditorFolders(const FolderEnvironment& environment)
{
    std::vector<std::string> prefixes;
    if (!environment.home.empty())
        prefixes.push_back(withoutTrailingSlashes(environment.home) + "/.wine");
    if (!environment.winePrefix.empty() && environment.winePrefix.front() == '/')
        prefixes.push_back(withoutTrailingSlashes(environment.winePrefix));

    std::vector<std::string> searched;
    std::vector<std::string> found;
    for (const std::string& prefix : prefixes) {
        const std::string driveC = prefix + "/drive_c";
        if (!folderExists(driveC))
            continue;
        // WINEPREFIX may name ~/.wine itself, by another path.
        const std::string canonical = comparableFolder(driveC);
        // Compares canonical drive_c paths so one prefix reached by two paths is searched once.
        if (std::find(searched.begin(), searched.end(), canonical) != searched.end())
            continue;
        searched.push_back(canonical);
        searchForHost(driveC, 0, found);
    }
    // Sorting puts repeats side by side so std::unique can drop them, and gives a fixed order.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

IoResult prepareUserDictionaryFolder(const std::string& folder, const std::string& sampleDictionary)
{
    if (const IoResult made = makeFolders(folder); !made)
        return made;
    const std::size_t slash = sampleDictionary.find_last_of('/');
    // A sample path ending in "/" has an empty name, treated as no sample.
    const std::string name = slash == std::string::npos ? sampleDictionary : sampleDictionary.substr(slash + 1);
    if (name.empty() || !fileExists(sampleDictionary))
        return {};
    const IoResult copied = copyFile(sampleDictionary, withTrailingSlash(folder) + name, ExistingTarget::Keep);
    // With ExistingTarget::Keep an existing file of that name makes the copy report EEXIST; that
    // file is kept and counts as success.
    if (!copied && copied.error == EEXIST)
        return {};
    return copied;
}

std::string absoluteFolder(const std::string& path, const std::string& currentFolder)
{
    if (!path.empty() && path.front() == '/')
        return withTrailingSlash(path);
    if (path.empty())
        return withTrailingSlash(currentFolder);
    // "dicts" with current folder "/home/u" gives "/home/u/dicts/"; the inner call ensures a
    // separator between the two.
    return withTrailingSlash(withTrailingSlash(currentFolder) + path);
}

FolderOption takeFolderOption(const std::vector<std::string>& arguments)
{
    static constexpr std::string_view kOption = "--folder";
    FolderOption option;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Argument 0 is the program and is always kept, even if it reads as the option.
        if (i == 0) {
            option.arguments.push_back(argument);
        } else if (argument == kOption) {
            // A following empty argument is no value, so it is not consumed and the option counts
            // as missing its folder.
            if (i + 1 < arguments.size() && !arguments[i + 1].empty())
                option.folder = arguments[++i];
            else
                option.missingValue = true;
        } else if (argument.size() > kOption.size() && argument.compare(0, kOption.size(), kOption) == 0 &&
                   argument[kOption.size()] == '=') {
            option.folder = argument.substr(kOption.size() + 1);
            // "--folder=" with nothing after the "=" is treated like a bare "--folder" at the end.
            if (option.folder->empty()) {
                option.folder.reset();
                option.missingValue = true;
            }
        } else {
            option.arguments.push_back(argument);
        }
    }
    return option;
}

} // namespace lexido
