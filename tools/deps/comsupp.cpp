// The two conversions of the Visual C++ COM support library that the UnRAR
// sources reach through _bstr_t; MinGW-w64 ships the header but not the library.
#include <windows.h>
#include <comutil.h>

namespace _com_util {

BSTR WINAPI ConvertStringToBSTR(const char* source) {
    if (!source) return nullptr;
    int units = ::MultiByteToWideChar(CP_ACP, 0, source, -1, nullptr, 0);
    if (units <= 0) return nullptr;
    BSTR text = ::SysAllocStringLen(nullptr, static_cast<UINT>(units - 1));
    if (text) ::MultiByteToWideChar(CP_ACP, 0, source, -1, text, units);
    return text;
}

char* WINAPI ConvertBSTRToString(BSTR source) {
    if (!source) return nullptr;
    int bytes = ::WideCharToMultiByte(CP_ACP, 0, source, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return nullptr;
    char* text = new char[bytes];
    ::WideCharToMultiByte(CP_ACP, 0, source, -1, text, bytes, nullptr, nullptr);
    return text;
}

}  // namespace _com_util
