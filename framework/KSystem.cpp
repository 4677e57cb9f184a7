#include "framework/KSystem.h"

namespace {
const int g_moduleAnchor = 0;
}

HINSTANCE GetInstanceHandle() {
    static HINSTANCE instance = [] {
        MEMORY_BASIC_INFORMATION info{};
        if (::VirtualQuery(&g_moduleAnchor, &info, sizeof(info)) == 0)
            return ::GetModuleHandleW(nullptr);
        return static_cast<HINSTANCE>(info.AllocationBase);
    }();
    return instance;
}
