// The INI file object alone: how its read and write of a run-list and results file compare with
// reading and writing the same bytes raw, at 1,000, 10,000 and 100,000 items with as many result
// rows (about 12 MB at 100,000).
//
// For each size it prints the median of several runs of:
//   - raw: one ReadFile of the whole file; one WriteFile of the same bytes into a new file in the
//     same folder, flushed and moved over the old one (the object's own way to the disk);
//   - load: the object made for the file and asked one section, which reads and indexes the
//     whole file (what every read and save below begins with); the object's end is not timed;
//   - read: the object made for the file, then every section read by the window's own item reader
//     in the order of the window's reader, and every result row as the results reader reads it;
//   - save: the object made for the existing file, then every section replaced by the window's own
//     item writer in the order of the window's writer, every result row written as the results
//     writer writes it, then UpdateFile;
// each beside the raw figure as a ratio (load and read to the raw read, save to the raw write),
// and the most heap that each took above what was held before, beside the file's size. The last
// rows do the same with the file in UTF-16.
//
// Not part of ctest. It needs no display:
//   scripts/wine-run build/default/bin/inifile_bench.exe
// It exits with 1 when a read or a save at 100,000 items takes more than 4 times the raw read
// and write of the same bytes, when 10 times the items take more than 12 times as long, or when
// either takes more heap than 3 times the file's size.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "bench/BenchTiming.h"
#include "classlib/Exceptions.h"
#include "classlib/IniFile.h"
#include "tests/support/HeapCount.h"
#include "window/RunItemSection.h"

namespace {

using bench::GetBytes;
using bench::Median;
using bench::PutBytes;
using bench::RawWrite;
using bench::Seconds;
using classlib::IniFile;

void Refuse(const char* what) { throw classlib::Exception(what); }

std::string Section(const std::string& name, const std::vector<std::string>& lines) {
  std::string text = "[" + name + "]\r\n";
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::vector<std::string> ItemLines(int i) {
  return {"Unit=Unit" + std::to_string(i % 50), "Proc=Routine" + std::to_string(i),
          "Count=" + std::to_string(1 + i % 7), "Errors=" + std::to_string(i % 3),
          "Warnings=" + std::to_string(i % 5),  "Result=" + std::to_string(1000 + i)};
}

// A results file as the writers leave it once they have written it twice: the result rows,
// which they write in place, then the sections that they erase and write anew at the end.
std::string Generate(int n) {
  std::string text;
  for (int i = 0; i < n; ++i)
    text += Section("Results" + std::to_string(i), {"RunResult=" + std::to_string(n - 1 - i)});
  text += Section("StartProc", ItemLines(0)) + Section("EndProc", ItemLines(1)) +
          Section("Zentrel", {"ListCount1=" + std::to_string(n), "ListCount2=" + std::to_string(n)});
  for (int i = 0; i < n; ++i) text += Section("Proc" + std::to_string(i), ItemLines(i));
  return text;
}

// An item's section, read as the panel reads it.
TProcToRun ReadItem(IniFile& ini, const std::string& section) {
  TProcToRun item;
  ReadRunItem(ini, section, item);
  return item;
}

struct Read {
  std::vector<TProcToRun> items;
  std::vector<int32_t> results;
};

// The window's reader, then the results reader.
Read ReadAll(const std::string& path) {
  Read read;
  IniFile ini(path);
  if (!ini.SectionExists("Zentrel")) Refuse("no list section");
  read.items.push_back(ReadItem(ini, "StartProc"));
  read.items.push_back(ReadItem(ini, "EndProc"));
  const int32_t n = ini.ReadInteger("Zentrel", "ListCount1", 0);
  for (int32_t i = 0; i < n; ++i) read.items.push_back(ReadItem(ini, "Proc" + std::to_string(i)));
  const int32_t m = ini.ReadInteger("Zentrel", "ListCount2", 0);
  for (int32_t i = 0; i < m; ++i)
    read.results.push_back(ini.ReadInteger("Results" + std::to_string(i), "RunResult", 0));
  return read;
}

// The window's writer, then the results writer, over the existing file.
void SaveAll(const std::string& path, const Read& read) {
  IniFile ini(path);
  if (ini.SectionExists("Zentrel")) ini.EraseSection("Zentrel");
  WriteRunItem(ini, "StartProc", read.items[0]);
  WriteRunItem(ini, "EndProc", read.items[1]);
  const auto n = static_cast<int32_t>(read.items.size() - 2);
  ini.WriteInteger("Zentrel", "ListCount1", n);
  for (int32_t i = 0; i < n; ++i) WriteRunItem(ini, "Proc" + std::to_string(i), read.items[static_cast<size_t>(i) + 2]);
  ini.WriteInteger("Zentrel", "ListCount2", static_cast<int32_t>(read.results.size()));
  for (size_t i = 0; i < read.results.size(); ++i)
    ini.WriteInteger("Results" + std::to_string(i), "RunResult", read.results[i]);
  ini.UpdateFile();
}

std::string Utf16(const std::string& ansi) {
  std::wstring wide(ansi.size() + 1, L'\xFEFF');
  for (size_t i = 0; i < ansi.size(); ++i) wide[i + 1] = static_cast<unsigned char>(ansi[i]);
  return std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
}

struct Figures {
  double rawRead = 0, rawWrite = 0, load = 0, read = 0, save = 0;
  size_t bytes = 0, readHeap = 0, saveHeap = 0;
};

Figures Measure(const std::string& folder, int n, int runs, bool utf16) {
  const std::string path = folder + "\\list" + std::to_string(n) + (utf16 ? "w" : "") + ".ZRR";
  const std::string ansi = Generate(n);
  const std::string bytes = utf16 ? Utf16(ansi) : ansi;
  PutBytes(path, bytes);
  const Read expected = ReadAll(path);
  if (expected.items.size() != static_cast<size_t>(n) + 2 || expected.results.size() != static_cast<size_t>(n)) {
    Refuse("the file did not read back whole");
  }
  Figures f;
  f.bytes = bytes.size();
  std::vector<double> rawReads, rawWrites, loads, reads, saves;
  for (int r = 0; r < runs; ++r) {
    std::string raw;
    rawReads.push_back(Seconds([&] { raw = GetBytes(path); }));
    rawWrites.push_back(Seconds([&] { RawWrite(path, raw); }));
    std::optional<IniFile> loaded;
    loads.push_back(Seconds([&] {
      loaded.emplace(path);
      if (!loaded->SectionExists("Zentrel")) Refuse("no list section");
    }));
    loaded.reset();
    Read read;
    reads.push_back(Seconds([&] { read = ReadAll(path); }));
    saves.push_back(Seconds([&] { SaveAll(path, read); }));
    if (GetBytes(path) != bytes) Refuse("the save did not give the same bytes");
  }
  f.rawRead = Median(rawReads);
  f.rawWrite = Median(rawWrites);
  f.load = Median(loads);
  f.read = Median(reads);
  f.save = Median(saves);
  f.readHeap = heap::Peak([&] { const Read read = ReadAll(path); });
  Read read = ReadAll(path);
  f.saveHeap = heap::Peak([&] { SaveAll(path, read); });
  DeleteFileA(path.c_str());
  return f;
}

int Run() {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string folder = std::string(temp) + "zentrel_inifile_bench_" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(folder.c_str(), nullptr);

  std::printf("INI file object: every key of n items and n result rows read, then every section written\n");
  std::printf("over the same file; medians; ratios to the raw read and to the raw write of the same bytes.\n");
  std::printf("Heap: the most that the read (including the items it returns) and the save took, in MB.\n\n");
  std::printf("%-8s %7s %6s %5s %9s %9s %9s %7s %9s %7s %9s %7s %9s %9s\n", "file", "items", "MB", "runs", "raw rd ms",
              "raw wr ms", "load ms", "ratio", "read ms", "ratio", "save ms", "ratio", "read heap", "save heap");
  bool met = true;
  std::vector<Figures> ansi;
  for (const auto& [n, runs, utf16] : {std::tuple{1000, 9, false}, std::tuple{10000, 7, false},
                                       std::tuple{100000, 5, false}, std::tuple{100000, 3, true}}) {
    const Figures f = Measure(folder, n, runs, utf16);
    const double mb = static_cast<double>(f.bytes) / (1 << 20);
    std::printf("%-8s %7d %6.2f %5d %9.2f %9.2f %9.2f %7.2f %9.2f %7.2f %9.2f %7.2f %9.2f %9.2f\n",
                utf16 ? "UTF-16" : "8-bit", n, mb, runs, f.rawRead * 1e3, f.rawWrite * 1e3, f.load * 1e3,
                f.load / f.rawRead, f.read * 1e3, f.read / f.rawRead, f.save * 1e3, f.save / f.rawWrite,
                static_cast<double>(f.readHeap) / (1 << 20), static_cast<double>(f.saveHeap) / (1 << 20));
    std::fflush(stdout);
    if (!utf16) ansi.push_back(f);
    if (n == 100000 && !utf16) {
      met = met && f.read <= 4 * (f.rawRead + f.rawWrite) && f.save <= 4 * (f.rawRead + f.rawWrite);
    }
    met = met && f.readHeap <= 3 * f.bytes + (1 << 20) && f.saveHeap <= 3 * f.bytes + (1 << 20);
  }
  for (size_t i = 1; i < ansi.size(); ++i) {
    std::printf("10 times the items: read %.1f times, save %.1f times as long\n", ansi[i].read / ansi[i - 1].read,
                ansi[i].save / ansi[i - 1].save);
    met = met && ansi[i].read <= 12 * ansi[i - 1].read && ansi[i].save <= 12 * ansi[i - 1].save;
  }
  std::printf(
      "Goals (at 100,000 items read and save each within 4 times the raw read and write; linear;\n"
      "heap within 3 times the file): %s\n",
      met ? "met" : "NOT met");
  RemoveDirectoryA(folder.c_str());
  return met ? 0 : 1;
}

}  // namespace

int main() { return bench::Guarded("inifile_bench", Run); }
