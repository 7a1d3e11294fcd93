// What the built Windows programs carry for the system and the shell, read
// back from the files as Explorer and the loader read them: the manifest,
// the version resource, the icon's images.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace linesieve {
namespace {

struct Program {
  const char* path;
  const char* file_name;
  bool window;  // the window program, which also needs the common controls 6
};

const Program kPrograms[] = {
    {LINESIEVE_WINDOW_PROGRAM, "linesieve.exe", true},
    {LINESIEVE_CLI, "linesieve-cli.exe", false},
};

// A Module frees its program when it goes out of scope. A failed load leaves it null, and
// unique_ptr does not call the deleter for null.
struct ModuleFree {
  void operator()(HMODULE module) const { ::FreeLibrary(module); }
};
using Module = std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleFree>;

// Maps the program as data: none of its code runs and its imports are not loaded, so its resources
// can be read without starting it. Null when the load fails, which callers check first.
Module LoadAsData(const char* path) {
  return Module(
      ::LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
}

// Copies the resource's bytes, since the locked pointer is good only while `module` stays loaded.
// A resource that is not found gives an empty string. The type comes before the name here, the
// reverse of FindResourceW.
std::string Resource(HMODULE module, LPCWSTR type, LPCWSTR name) {
  const HRSRC found = ::FindResourceW(module, name, type);
  if (found == nullptr) return {};
  const HGLOBAL loaded = ::LoadResource(module, found);
  return std::string(static_cast<const char*>(::LockResource(loaded)),
                     ::SizeofResource(module, found));
}

TEST(WindowsResourcesTest, ManifestDeclaresWhatTheProgramNeeds) {
  for (const Program& program : kPrograms) {
    const Module module = LoadAsData(program.path);
    ASSERT_NE(module, nullptr) << program.path;
    const std::string manifest =
        Resource(module.get(), RT_MANIFEST, CREATEPROCESS_MANIFEST_RESOURCE_ID);
    ASSERT_FALSE(manifest.empty()) << program.file_name << " has no manifest";
    // Windows 7, 8, 8.1, 10 and 11.
    for (const char* os :
         {"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
          "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}) {
      // The whole element is matched as text, so other spacing or quoting in the manifest fails
      // too. Four ids cover the five systems because Windows 11 uses that of Windows 10.
      EXPECT_NE(manifest.find(std::string("<supportedOS Id=\"") + os + "\"/>"), std::string::npos)
          << program.file_name << ": " << os;
    }
    EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos) << program.file_name;
    // Text stays in the system's ANSI code page.
    EXPECT_EQ(manifest.find("<activeCodePage"), std::string::npos) << program.file_name;
    // An assembly version has four parts and the version text three, so 1.2.3 is looked for as
    // 1.2.3.0.
    EXPECT_NE(manifest.find("version=\"" LINESIEVE_VERSION_TEXT ".0\""), std::string::npos);
    if (program.window) {
      EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""),
                std::string::npos);
      EXPECT_NE(manifest.find(">PerMonitorV2, PerMonitor</dpiAwareness>"), std::string::npos);
      EXPECT_NE(manifest.find(">true/pm</dpiAware>"), std::string::npos);
    }
  }
}

// Looks the string up in the table for language 0409 and code page 04B0; one stored under another
// table counts as absent. "(none)" tells an absent string from an empty one.
std::string VersionString(const std::vector<char>& info, const char* name) {
  char* value = nullptr;
  UINT length = 0;
  const std::string query = std::string("\\StringFileInfo\\040904B0\\") + name;
  if (!::VerQueryValueA(info.data(), query.c_str(), reinterpret_cast<void**>(&value), &length)) {
    return "(none)";
  }
  // The length counts the closing null: "linesieve" is reported as 10 and 9 characters are kept.
  // Zero is tested first because the unsigned subtraction would wrap.
  return std::string(value, length > 0 ? length - 1 : 0);
}

TEST(WindowsResourcesTest, VersionResourceNamesTheProgram) {
  for (const Program& program : kPrograms) {
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeA(program.path, &ignored);
    ASSERT_GT(size, 0u) << program.file_name << " has no version resource";
    std::vector<char> info(size);
    ASSERT_TRUE(::GetFileVersionInfoA(program.path, 0, size, info.data()));
    EXPECT_EQ(VersionString(info, "ProductName"), "linesieve");
    EXPECT_EQ(VersionString(info, "FileVersion"), LINESIEVE_VERSION_TEXT);
    EXPECT_EQ(VersionString(info, "ProductVersion"), LINESIEVE_VERSION_TEXT);
    EXPECT_EQ(VersionString(info, "OriginalFilename"), program.file_name);
    EXPECT_EQ(VersionString(info, "FileDescription"),
              program.window ? "linesieve" : "linesieve command line");
    EXPECT_EQ(VersionString(info, "CompanyName"), "The linesieve developers");
    EXPECT_EQ(VersionString(info, "LegalCopyright").rfind("Copyright (c) ", 0), 0u);

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    // Each 32-bit field packs two numbers: 1.2.3 has 0x00010002 in the MS field and 3 in the high
    // half of the LS field. The fourth number is not compared.
    const std::string numbers = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                                std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                                std::to_string(HIWORD(fixed->dwFileVersionLS));
    EXPECT_EQ(numbers, LINESIEVE_VERSION_TEXT);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
  }
}

// Both programs show the icon; it holds the 32 x 32, 16-colour picture and
// the sizes the shell asks for.
TEST(WindowsResourcesTest, IconHoldsEverySizeTheShellAsksFor) {
  for (const Program& program : kPrograms) {
    const Module module = LoadAsData(program.path);
    ASSERT_NE(module, nullptr);
    const std::string group = Resource(module.get(), RT_GROUP_ICON, L"LINESIEVE");
    ASSERT_GE(group.size(), 6u) << program.file_name << " has no icon";
    // The group starts with a 6-byte header, whose image count is at byte 4, followed by one
    // 14-byte entry for each image. The low byte is enough for counts under 256.
    const auto count = static_cast<unsigned char>(group[4]);
    std::vector<std::string> images;  // width x bits per pixel
    // Entry i ends at byte 6 + 14 * (i + 1), so five entries need 76 bytes; a shorter group ends
    // the loop before a read past its end.
    for (unsigned i = 0; i < count && 6 + 14 * (i + 1) <= group.size(); ++i) {
      const char* entry = group.data() + 6 + 14 * i;
      // The width has one byte, so 256 is stored as 0.
      const int width =
          static_cast<unsigned char>(entry[0]) == 0 ? 256 : static_cast<unsigned char>(entry[0]);
      const int bits = static_cast<unsigned char>(entry[6]);
      images.push_back(std::to_string(width) + "x" + std::to_string(bits));
    }
    EXPECT_EQ(images, (std::vector<std::string>{"32x4", "16x32", "24x32", "48x32", "256x32"}))
        << program.file_name;
    // The system picks the picture of the size it draws.
    for (const int size : {16, 24, 32, 48, 256}) {
      const HANDLE icon = ::LoadImageW(module.get(), L"LINESIEVE", IMAGE_ICON, size, size, 0);
      ASSERT_NE(icon, nullptr) << size;
      ICONINFO info{};
      // GetIconInfo hands out copies of the bitmaps, which the caller deletes besides the icon.
      ASSERT_TRUE(::GetIconInfo(static_cast<HICON>(icon), &info));
      BITMAP bitmap{};
      ::GetObjectW(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
      EXPECT_EQ(bitmap.bmWidth, size);
      ::DeleteObject(info.hbmColor);
      ::DeleteObject(info.hbmMask);
      ::DestroyIcon(static_cast<HICON>(icon));
    }
  }
}

}  // namespace
}  // namespace linesieve
