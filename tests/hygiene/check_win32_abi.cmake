# Checks that the Win32 window-message ABI stays inside the Win32 backend: no file of the
# framework outside quorin/platform/win32/, of the samples or of the examples names the WM_*
# codes, the two message words (wParam, lParam), window procedures (set, got, called or
# defaulted, WNDPROC, CallWindowProc, DefWindowProc), window classes as types (WindowClass,
# WNDCLASS, registerClass) or the records those messages carry (CreateInfo, MinMaxInfo,
# PaintInfo, PaletteEntry), nor includes the headers that spelled them. Every other layer hears
# of windows through the typed events of quorin/platform/WindowEvents.h. X11's own properties
# (WM_CLASS, WM_NAME, WM_PROTOCOLS, ...) are no Win32 codes and pass.
# Run: cmake -DSOURCE=<tree> -P check_win32_abi.cmake
cmake_minimum_required(VERSION 3.25)

set(codes "CREATE|NCCREATE|DESTROY|NCDESTROY|MOVE|SIZE|ACTIVATE|ACTIVATEAPP|PAINT|CLOSE|QUIT")
string(APPEND codes "|ERASEBKGND|GETMINMAXINFO|WINDOWPOSCHANGED|WINDOWPOSCHANGING|SHOWWINDOW")
string(APPEND codes "|SETTEXT|GETTEXT|SETFOCUS|KILLFOCUS|KEYDOWN|KEYUP|SYSKEYDOWN|SYSKEYUP|CHAR")
string(APPEND codes "|SYSCHAR|UNICHAR|DEADCHAR|MOUSEMOVE|MOUSEWHEEL|MOUSEHWHEEL|MOUSELEAVE")
string(APPEND codes "|MOUSEHOVER|[LMRX]BUTTON(DOWN|UP|DBLCLK)|NCHITTEST|SETCURSOR|TIMER|USER|APP")
string(APPEND codes "|QUERYNEWPALETTE|PALETTECHANGED|DPICHANGED|CAPTURECHANGED|ENTERSIZEMOVE")
string(APPEND codes "|EXITSIZEMOVE|SIZING|MOVING|NULL")
set(words "wParam|lParam|WPARAM|LPARAM|LRESULT|WNDPROC|WNDCLASS[A-Z]*|CallWindowProc[AW]?")
string(APPEND words "|DefWindowProc[AW]?|GWL_WNDPROC|GWLP_WNDPROC|GWL_USERDATA|GWLP_USERDATA")
string(APPEND words "|WindowProcedure|setProcedure|getProcedure|callProcedure|defaultProcedure")
string(APPEND words "|WindowClass|registerClass|isClassRegistered|CreateInfo|MinMaxInfo|PaintInfo")
string(APPEND words "|PaletteEntry|beginPaint|endPaint|dispatchMessage|translateMessage")
set(headers "WindowMessage|WindowClass|WindowStyle|CreateInfo|MinMaxInfo|PaintInfo|PaletteEntry")
set(edge "(^|[^A-Za-z0-9_])")
set(end "([^A-Za-z0-9_]|$)")
set(pattern "${edge}(WM_(${codes})|${words})${end}|quorin/platform/(${headers})\\.h")

file(GLOB_RECURSE files RELATIVE ${SOURCE}
    ${SOURCE}/quorin/*.h ${SOURCE}/quorin/*.cpp ${SOURCE}/quorin/*.h.in
    ${SOURCE}/samples/*.h ${SOURCE}/samples/*.cpp
    ${SOURCE}/examples/*.h ${SOURCE}/examples/*.cpp)
list(SORT files)
set(faults 0)
foreach(file IN LISTS files)
    if(file MATCHES "^quorin/platform/win32/")
        continue()
    endif()
    if(file MATCHES "^quorin/platform/(${headers})\\.h$")
        message("${file}: the Win32 vocabulary belongs in quorin/platform/win32/")
        math(EXPR faults "${faults} + 1")
        continue()
    endif()
    file(STRINGS ${SOURCE}/${file} lines REGEX "${pattern}")
    foreach(line IN LISTS lines)
        string(REGEX MATCH "${pattern}" found "${line}")
        string(REGEX REPLACE "^[^A-Za-z_/]+|[^A-Za-z0-9_]+$" "" found "${found}")
        string(STRIP "${line}" line)
        message("${file}: ${line}: speaks the Win32 message ABI (${found})")
        math(EXPR faults "${faults} + 1")
    endforeach()
endforeach()
if(faults GREATER 0)
    message(FATAL_ERROR "${faults} places speak the Win32 message ABI outside quorin/platform/win32/")
endif()
