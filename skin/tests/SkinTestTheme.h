#pragma once
// The theme module the skin test programs carry (as Scrivlet does), read back
// and mapped the way the engine maps it.
#include "skin/SkinManager.h"
#include "skin/SkinResources.h"
#include "skin/SkinThemeModule.h"

#include <cstdint>
#include <vector>

namespace skintest {

// A fresh manager with the project's theme loaded as Scrivlet loads it (the
// theme module this test program carries); its schema, or null.
inline SkinSchema* LoadBuiltThemeIntoManager() {
    RestartSkinManagerForTests();
    LoadSkinFromResource(L"SKIN", IDR_SKIN_THEME, L"LightBlue.ini", ::GetModuleHandleW(nullptr));
    SkinManager* manager = GetSkinManager();
    return manager && manager->IsThemeActive() ? manager->Schema() : nullptr;
}

inline std::vector<std::uint8_t> BuiltThemeModule() {
    HMODULE self = ::GetModuleHandleW(nullptr);
    HRSRC found = ::FindResourceW(self, MAKEINTRESOURCEW(IDR_SKIN_THEME), L"SKIN");
    if (!found) return {};
    const auto* data = static_cast<const std::uint8_t*>(::LockResource(::LoadResource(self, found)));
    return std::vector<std::uint8_t>(data, data + ::SizeofResource(self, found));
}

// A view of an image, unmapped when it goes unless handed over.
class MappedModule {
public:
    explicit MappedModule(const std::vector<std::uint8_t>& image)
        : m_module(MapResourceModule(image.data(), image.size())) {}
    ~MappedModule() { UnmapResourceModule(m_module); }
    MappedModule(const MappedModule&) = delete;
    MappedModule& operator=(const MappedModule&) = delete;
    HMODULE Get() const { return m_module; }
    HMODULE Release() {
        HMODULE m = m_module;
        m_module = nullptr;
        return m;
    }

private:
    HMODULE m_module;
};

}  // namespace skintest
