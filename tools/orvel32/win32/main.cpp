// Orvel32 for Windows: the stand-in host editor as a Win32 program (ANSI, so
// its texts are Windows-1252, the dictionaries' character set), for running
// Lexido's Help against a Windows program under Wine. Like the Qt stand-in,
// its main window is titled "Orvel32", it edits one plain text, and the keys
// that Lexido's Help button types open the guide to the dictionary manager,
// the same guide (guide.html, made into Windows-1252 text at build time).

#include <windows.h>

#include <commdlg.h>

#include <cstring>
#include <string>

#include "orvel32_guide.h" // kGuideText: the guide as Windows-1252 text, CRLF line breaks

namespace {

const char* const kTitle = "Orvel32";
const char* const kMainClass = "Orvel32Main";
const char* const kHelpClass = "Orvel32Help";

enum Command : UINT {
    kNew = 100,
    kOpen,
    kSave,
    kSaveAs,
    kExit,
    kUndo = 200,
    kCut,
    kCopy,
    kPaste,
    kSelectAll,
    kWordWrap = 300,
    kTopicUsing = 400,
    kTopicKeyboard,
    kTopicSpelling,
    kTopicManager,
    kAbout,
};

// The Help menu's topics: each opens the guide at the heading of that name.
struct Topic {
    UINT command;
    const char* entry;
    const char* heading;
};
const Topic kTopics[] = {
    {kTopicUsing, "&Using Orvel32\tF1", "Using Orvel32"},
    {kTopicKeyboard, "&Keyboard", "Keyboard"},
    {kTopicSpelling, "&Spelling", "Spelling"},
    {kTopicManager, "&Dictionary Manager", "Dictionary manager"},
};

HINSTANCE g_instance = nullptr;
HWND g_main = nullptr;
HWND g_edit = nullptr;
HWND g_help = nullptr;
HWND g_helpText = nullptr;
HFONT g_font = nullptr;
bool g_wrap = true;
std::string g_path;

// The menu bar, laid out for the keys that Lexido's Help button types:
// Alt+F, Left, Left, Down, Down, Down, Enter. Windows' menu bar takes them so
// (seen under Wine 8, with and without a window manager, with the same
// results both ways):
// - Alt+F opens the first menu (File) with its first entry highlighted;
// - Left from the first menu opens the window's system menu (Restore, Move,
//   Size, ...), as the window has one;
// - Left from the system menu opens the last menu of the bar, with its first
//   entry highlighted;
// - three Downs then reach its fourth entry, and Enter runs it.
// So the guide to the dictionary manager must be the fourth entry of the last
// menu: keep Help the last menu, keep that entry fourth, and put no
// separator or disabled entry before it (Down skips them). The window must
// keep its system menu (WS_SYSMENU), or the first Left would go straight to
// the last menu.
HMENU makeMenuBar()
{
    HMENU file = CreatePopupMenu();
    AppendMenuA(file, MF_STRING, kNew, "&New\tCtrl+N");
    AppendMenuA(file, MF_STRING, kOpen, "&Open...\tCtrl+O");
    AppendMenuA(file, MF_STRING, kSave, "&Save\tCtrl+S");
    AppendMenuA(file, MF_STRING, kSaveAs, "Save &As...");
    AppendMenuA(file, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(file, MF_STRING, kExit, "E&xit");

    HMENU edit = CreatePopupMenu();
    AppendMenuA(edit, MF_STRING, kUndo, "&Undo\tCtrl+Z");
    AppendMenuA(edit, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(edit, MF_STRING, kCut, "Cu&t\tCtrl+X");
    AppendMenuA(edit, MF_STRING, kCopy, "&Copy\tCtrl+C");
    AppendMenuA(edit, MF_STRING, kPaste, "&Paste\tCtrl+V");
    AppendMenuA(edit, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(edit, MF_STRING, kSelectAll, "Select &All\tCtrl+A");

    HMENU view = CreatePopupMenu();
    AppendMenuA(view, MF_STRING | MF_CHECKED, kWordWrap, "&Word Wrap");

    HMENU help = CreatePopupMenu();
    for (const Topic& topic : kTopics)
        AppendMenuA(help, MF_STRING, topic.command, topic.entry);
    AppendMenuA(help, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(help, MF_STRING, kAbout, "&About Orvel32");

    HMENU bar = CreateMenu();
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "&Edit");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(view), "&View");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(help), "&Help"); // the last menu: see above
    return bar;
}

HACCEL makeAccelerators()
{
    ACCEL keys[] = {
        {FVIRTKEY | FCONTROL, 'N', kNew},       {FVIRTKEY | FCONTROL, 'O', kOpen}, {FVIRTKEY | FCONTROL, 'S', kSave},
        {FVIRTKEY | FCONTROL, 'A', kSelectAll}, {FVIRTKEY, VK_F1, kTopicUsing},
    };
    return CreateAcceleratorTableA(keys, sizeof keys / sizeof keys[0]);
}

// The text editor filling the main window; with word wrap off it scrolls
// sideways. Made anew when wrapping changes, keeping its text.
void makeEditor()
{
    std::string text;
    if (g_edit) {
        text.resize(static_cast<size_t>(GetWindowTextLengthA(g_edit)) + 1);
        GetWindowTextA(g_edit, &text[0], static_cast<int>(text.size()));
        text.resize(std::strlen(text.c_str()));
        DestroyWindow(g_edit);
    }
    DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_NOHIDESEL;
    if (!g_wrap)
        style |= WS_HSCROLL | ES_AUTOHSCROLL;
    g_edit = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "", style, 0, 0, 0, 0, g_main, nullptr, g_instance, nullptr);
    SendMessageA(g_edit, WM_SETFONT, reinterpret_cast<WPARAM>(g_font), TRUE);
    SendMessageA(g_edit, EM_LIMITTEXT, 0, 0);
    SetWindowTextA(g_edit, text.c_str());
    RECT client{};
    GetClientRect(g_main, &client);
    MoveWindow(g_edit, 0, 0, client.right, client.bottom, TRUE);
    SetFocus(g_edit);
}

// Plain text as the editor holds it: CRLF line breaks.
std::string withCrLf(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

bool askFileName(bool save, std::string& path)
{
    char name[MAX_PATH] = {};
    std::strncpy(name, path.c_str(), MAX_PATH - 1);
    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = g_main;
    dialog.lpstrFilter = "Text Files (*.txt)\0*.txt\0All Files (*.*)\0*.*\0";
    dialog.lpstrFile = name;
    dialog.nMaxFile = MAX_PATH;
    dialog.lpstrDefExt = "txt";
    dialog.Flags = save ? OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST : OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    if (!(save ? GetSaveFileNameA(&dialog) : GetOpenFileNameA(&dialog)))
        return false;
    path = name;
    return true;
}

void openFile()
{
    std::string path;
    if (!askFileName(false, path))
        return;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        MessageBoxA(g_main, "The file cannot be opened.", kTitle, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    std::string text;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        text.append(buffer, got);
    CloseHandle(file);
    SetWindowTextA(g_edit, withCrLf(text).c_str());
    g_path = path;
}

void saveFile(bool askName)
{
    std::string path = g_path;
    if ((askName || path.empty()) && !askFileName(true, path))
        return;
    std::string text(static_cast<size_t>(GetWindowTextLengthA(g_edit)) + 1, '\0');
    GetWindowTextA(g_edit, &text[0], static_cast<int>(text.size()));
    text.resize(std::strlen(text.c_str()));
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    const bool saved = file != INVALID_HANDLE_VALUE &&
                       WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                       written == text.size();
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    if (!saved) {
        MessageBoxA(g_main, "The file cannot be saved.", kTitle, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    g_path = path;
}

// Shows the guide at a topic's heading, the topic named in the window's
// title. The help window is owned by the main window and made once.
void showTopic(const Topic& topic)
{
    if (!g_help) {
        g_help = CreateWindowExA(0, kHelpClass, "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 560, 440, g_main,
                                 nullptr, g_instance, nullptr);
        g_helpText = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", kGuideText,
                                     WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
                                     0, 0, 0, 0, g_help, nullptr, g_instance, nullptr);
        SendMessageA(g_helpText, WM_SETFONT, reinterpret_cast<WPARAM>(g_font), TRUE);
        RECT client{};
        GetClientRect(g_help, &client);
        MoveWindow(g_helpText, 0, 0, client.right, client.bottom, TRUE);
    }
    // Titled with the topic as the menu names it.
    std::string name = topic.entry;
    name = name.substr(0, name.find('\t'));
    name.erase(name.find('&'), 1);
    SetWindowTextA(g_help, ("Orvel32 Help - " + name).c_str());

    // The heading stands on a line of its own.
    const std::string guide = kGuideText;
    const std::string line = std::string("\r\n") + topic.heading + "\r\n";
    const size_t found = guide.find(line);
    const auto at = static_cast<WPARAM>(found == std::string::npos ? 0 : found + 2);
    ShowWindow(g_help, SW_SHOWNORMAL);
    SetForegroundWindow(g_help);
    SendMessageA(g_helpText, EM_SETSEL, 0, 0);
    SendMessageA(g_helpText, EM_SCROLLCARET, 0, 0);
    const LRESULT first = SendMessageA(g_helpText, EM_LINEFROMCHAR, at, 0);
    SendMessageA(g_helpText, EM_LINESCROLL, 0, first);
    SendMessageA(g_helpText, EM_SETSEL, at, at);
    SetFocus(g_helpText);
}

void runCommand(UINT command)
{
    for (const Topic& topic : kTopics) {
        if (topic.command == command) {
            showTopic(topic);
            return;
        }
    }
    switch (command) {
    case kNew:
        SetWindowTextA(g_edit, "");
        g_path.clear();
        break;
    case kOpen:
        openFile();
        break;
    case kSave:
        saveFile(false);
        break;
    case kSaveAs:
        saveFile(true);
        break;
    case kExit:
        DestroyWindow(g_main);
        break;
    case kUndo:
        SendMessageA(g_edit, EM_UNDO, 0, 0);
        break;
    case kCut:
        SendMessageA(g_edit, WM_CUT, 0, 0);
        break;
    case kCopy:
        SendMessageA(g_edit, WM_COPY, 0, 0);
        break;
    case kPaste:
        SendMessageA(g_edit, WM_PASTE, 0, 0);
        break;
    case kSelectAll:
        SendMessageA(g_edit, EM_SETSEL, 0, -1);
        break;
    case kWordWrap:
        g_wrap = !g_wrap;
        CheckMenuItem(GetMenu(g_main), kWordWrap, MF_BYCOMMAND | (g_wrap ? MF_CHECKED : MF_UNCHECKED));
        makeEditor();
        break;
    case kAbout:
        MessageBoxA(g_main,
                    "Orvel32, a small text editor that stands in for the host editor of the Lexido dictionary "
                    "manager.",
                    "About Orvel32", MB_OK | MB_ICONINFORMATION);
        break;
    default:
        break;
    }
}

LRESULT CALLBACK mainProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        if (reinterpret_cast<HWND>(lParam) != g_edit) {
            runCommand(LOWORD(wParam));
            return 0;
        }
        break;
    case WM_SIZE:
        if (g_edit)
            MoveWindow(g_edit, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    case WM_SETFOCUS:
        if (g_edit)
            SetFocus(g_edit);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The help window hides when closed, to be shown again by the next topic.
LRESULT CALLBACK helpProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE:
        if (g_helpText)
            MoveWindow(g_helpText, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    case WM_CLOSE:
        ShowWindow(window, SW_HIDE);
        return 0;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

bool registerClass(const char* name, WNDPROC procedure)
{
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = g_instance;
    windowClass.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = name;
    return RegisterClassA(&windowClass) != 0;
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show)
{
    g_instance = instance;
    if (!registerClass(kMainClass, mainProcedure) || !registerClass(kHelpClass, helpProcedure))
        return 1;
    g_font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    // WS_OVERLAPPEDWINDOW holds WS_SYSMENU: the system menu is part of the
    // keyboard's way through the menu bar (see makeMenuBar).
    g_main = CreateWindowExA(0, kMainClass, kTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 480, 340,
                             nullptr, makeMenuBar(), instance, nullptr);
    if (!g_main)
        return 1;
    makeEditor();
    ShowWindow(g_main, show);
    UpdateWindow(g_main);

    HACCEL accelerators = makeAccelerators();
    MSG message{};
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (TranslateAcceleratorA(g_main, accelerators, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    DestroyAcceleratorTable(accelerators);
    return static_cast<int>(message.wParam);
}
