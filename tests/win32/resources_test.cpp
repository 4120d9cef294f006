// What the installer's exe declares to Windows: its manifest and its version resource,
// read back out of the built file as the loader and Explorer read them.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// QUORVEX_SETUP_EXE is a Linux path; Wine maps Z: to the Linux root.
std::string SetupExe() {
  const char* path = std::getenv("QUORVEX_SETUP_EXE");
  std::string out = path ? std::string("Z:") + path : std::string();
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

std::string Manifest(const std::string& exe) {
  HMODULE module = LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return std::string();
  std::string text;
  // RT_MANIFEST, id 1: the one the loader reads for an exe.
  if (HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24))) {
    HGLOBAL loaded = LoadResource(module, found);
    const char* bytes = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    if (bytes) text.assign(bytes, SizeofResource(module, found));
  }
  FreeLibrary(module);
  return text;
}

TEST(Declarations, ManifestAsksForElevationAndNamesTheSupportedSystems) {
  std::string exe = SetupExe();
  ASSERT_FALSE(exe.empty()) << "QUORVEX_SETUP_EXE is not set";
  std::string manifest = Manifest(exe);
  ASSERT_FALSE(manifest.empty()) << "no manifest resource 1 in " << exe;
  EXPECT_NE(manifest.find("<requestedExecutionLevel level=\"requireAdministrator\" uiAccess=\"false\"/>"),
            std::string::npos);
  const char* const kSystems[] = {
      "{e2011457-1546-43c5-a5fe-008deee3d3f0}",  // Vista
      "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // 7
      "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // 8
      "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // 8.1
      "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // 10 and 11
  };
  for (const char* id : kSystems)
    EXPECT_NE(manifest.find(std::string("<supportedOS Id=\"") + id + "\"/>"), std::string::npos) << id;
  // Either would change what the pages look like.
  EXPECT_EQ(manifest.find("Common-Controls"), std::string::npos);
  EXPECT_EQ(manifest.find("dpiAware"), std::string::npos);
  EXPECT_EQ(manifest.find("dpiAwareness"), std::string::npos);
}

TEST(Declarations, VersionResourceNamesTheProductInChinesePrc) {
  std::string exe = SetupExe();
  ASSERT_FALSE(exe.empty()) << "QUORVEX_SETUP_EXE is not set";
  std::wstring wide(exe.begin(), exe.end());
  DWORD ignored = 0, size = GetFileVersionInfoSizeW(wide.c_str(), &ignored);
  ASSERT_GT(size, 0u) << "no version resource in " << exe;
  std::string block(size, '\0');
  ASSERT_TRUE(GetFileVersionInfoW(wide.c_str(), 0, size, &block[0]));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00020004u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00020004u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0u);

  WORD* translation = nullptr;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                             &length));
  ASSERT_EQ(length, 4u) << "one language";
  EXPECT_EQ(translation[0], 0x0804) << "Chinese (PRC)";
  EXPECT_EQ(translation[1], 1200) << "Unicode strings";

  struct Value {
    const wchar_t* name;
    const wchar_t* text;
  } const kValues[] = {
      {L"FileDescription", L"Quorvex \x5B89\x88C5\x7A0B\x5E8F"},  // Quorvex 安装程序
      {L"ProductName", L"Quorvex"},
      {L"FileVersion", L"2.4.0.0"},
      {L"ProductVersion", L"2.4.0.0"},
      {L"OriginalFilename", L"QuorvexSetup.exe"},
      {L"InternalName", L"QuorvexSetup.exe"},
  };
  for (const Value& v : kValues) {
    wchar_t* text = nullptr;
    std::wstring query = std::wstring(L"\\StringFileInfo\\080404b0\\") + v.name;
    ASSERT_TRUE(VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&text), &length))
        << std::string(query.begin(), query.end());
    EXPECT_TRUE(std::wstring(text) == v.text) << std::string(query.begin(), query.end());
  }
  // Nothing invented: no company, no copyright.
  for (const wchar_t* absent : {L"CompanyName", L"LegalCopyright"}) {
    wchar_t* text = nullptr;
    std::wstring query = std::wstring(L"\\StringFileInfo\\080404b0\\") + absent;
    EXPECT_FALSE(VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&text), &length) && length)
        << std::string(query.begin(), query.end());
  }
}

}  // namespace
