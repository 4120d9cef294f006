// The sample application the build carries when no payload is given: the entry table
// the installer is designed around (sizes, times, order), with synthetic contents.
#pragma once

#include <cstdint>

namespace quorvex::sample {

struct SampleEntry {
  const char* utf8Name;
  bool folder;
  uint32_t size;              // uncompressed bytes
  uint32_t typicalCompressed; // what the real application's file deflates to
  unsigned year, month, day, hour, minute, second;
  char content;               // entries with the same letter have the same bytes
};

inline constexpr SampleEntry kEntries[] = {
    {u8"QuorvexV2.4 Final Edition/", true, 0, 0, 2015, 8, 15, 18, 17, 18, 0},
    {u8"QuorvexV2.4 Final Edition/qvcore.dll", false, 221184, 95260, 2015, 8, 15, 18, 16, 36, 'A'},
    {u8"QuorvexV2.4 Final Edition/qvui.dll", false, 1089536, 502374, 2015, 8, 15, 18, 16, 36, 'B'},
    {u8"QuorvexV2.4 Final Edition/Lock/", true, 0, 0, 2015, 8, 15, 18, 17, 18, 0},
    {u8"QuorvexV2.4 Final Edition/Lock/qvlock.dll", false, 327680, 149186, 2014, 6, 22, 20, 34, 34, 'D'},
    {u8"QuorvexV2.4 Final Edition/Lock/qvcore.dll", false, 221184, 95260, 2014, 6, 22, 20, 34, 40, 'A'},
    {u8"QuorvexV2.4 Final Edition/Lock/qvui.dll", false, 1089536, 502374, 2014, 6, 22, 20, 34, 36, 'B'},
    {u8"QuorvexV2.4 Final Edition/Lock/qvzip.dll", false, 90112, 38004, 2014, 6, 22, 20, 34, 34, 'C'},
    {u8"QuorvexV2.4 Final Edition/Lock/文件锁定工具.exe", false, 631296, 161559, 2014, 6, 22, 20, 34, 38, 'E'},
    {u8"QuorvexV2.4 Final Edition/qvzip.dll", false, 90112, 38004, 2015, 8, 15, 18, 16, 36, 'C'},
    {u8"QuorvexV2.4 Final Edition/使用说明.doc", false, 923136, 839815, 2015, 8, 12, 15, 16, 44, 'F'},
    {u8"QuorvexV2.4 Final Edition/Quorvex.exe", false, 9721344, 2072651, 2015, 8, 15, 18, 16, 34, 'G'},
    {u8"QuorvexV2.4 Final Edition/更新日志.txt", false, 1832, 1067, 2015, 8, 15, 18, 23, 20, 'H'},
};

inline constexpr int kEntryCount = sizeof(kEntries) / sizeof(kEntries[0]);

}  // namespace quorvex::sample
