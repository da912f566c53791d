// Runs a program as a user would, answering each message box it shows with OK, and writes a
// report of what it showed and how it ended:
//   box / caption=... / icon=yes|no / owner=none|window / buttons=OK[,...] / text=... / end
//   exit=<code>
//
//   run_and_answer.exe [registry steps] [--hold <file>] <report file> <program> [arguments...]
//
// --hold keeps the file open, as another program would, while the program runs: readable by
// others but neither deletable nor renamable.
//
// Registry steps, done in order before the program starts (as `wine reg` would do them, without
// starting a Wine program for each, which costs minutes where Wine runs under emulation):
//   --key <HKLM\path>             the key the steps after it work on
//   --delete-key                  delete the key if it is there
//   --set <name> <type> <data>    set a value: REG_SZ, REG_EXPAND_SZ, REG_DWORD (decimal) or
//                                 REG_BINARY (hex digits), making the key if needed
//   --query <name> <file>         write the value's text (REG_SZ) to the file, or nothing
//   --key-after <file>            once the program has ended, write "present" or "absent"
//
// The wait for the program is 60 s, times $TARVOX_WINE_SCALE where Wine is slower (emulated).
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "tests/windows/message_box.h"

namespace {

std::string g_key;

HKEY open_key(REGSAM access, bool create) {
  const std::string prefix = "HKLM\\";
  if (g_key.compare(0, prefix.size(), prefix) != 0) return nullptr;
  const std::string sub = g_key.substr(prefix.size());
  HKEY k = nullptr;
  LONG rc = create ? RegCreateKeyExA(HKEY_LOCAL_MACHINE, sub.c_str(), 0, nullptr, 0, access, nullptr, &k, nullptr)
                   : RegOpenKeyExA(HKEY_LOCAL_MACHINE, sub.c_str(), 0, access, &k);
  return rc == ERROR_SUCCESS ? k : nullptr;
}

void write_file(const char *path, const std::string &text) {
  FILE *f = fopen(path, "wb");
  if (!f) return;
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
}

bool key_present() {
  HKEY k = open_key(KEY_READ, false);
  if (k) RegCloseKey(k);
  return k != nullptr;
}

// One registry step at argv[0]; returns how many arguments it took, 0 when argv[0] is none,
// -1 when it failed.
int registry_step(int argc, char **argv, std::string *key_after) {
  const std::string op = argv[0];
  if (op == "--key" && argc > 1) {
    g_key = argv[1];
    return 2;
  }
  if (op == "--delete-key") {
    const std::string sub = g_key.substr(g_key.find('\\') + 1);
    LONG rc = RegDeleteKeyA(HKEY_LOCAL_MACHINE, sub.c_str());
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND ? 1 : -1;
  }
  if (op == "--set" && argc > 3) {
    const std::string name = argv[1], type = argv[2], data = argv[3];
    std::vector<BYTE> bytes;
    DWORD t;
    if (type == "REG_SZ" || type == "REG_EXPAND_SZ") {
      t = type == "REG_SZ" ? REG_SZ : REG_EXPAND_SZ;
      bytes.assign(data.begin(), data.end());
      bytes.push_back(0);
    } else if (type == "REG_DWORD") {
      t = REG_DWORD;
      DWORD v = strtoul(data.c_str(), nullptr, 10);
      bytes.assign(reinterpret_cast<BYTE *>(&v), reinterpret_cast<BYTE *>(&v) + sizeof v);
    } else if (type == "REG_BINARY") {
      t = REG_BINARY;
      for (size_t i = 0; i + 1 < data.size(); i += 2) bytes.push_back(static_cast<BYTE>(strtoul(data.substr(i, 2).c_str(), nullptr, 16)));
    } else {
      return -1;
    }
    HKEY k = open_key(KEY_WRITE, true);
    if (!k) return -1;
    LONG rc = RegSetValueExA(k, name.c_str(), 0, t, bytes.data(), static_cast<DWORD>(bytes.size()));
    RegCloseKey(k);
    return rc == ERROR_SUCCESS ? 4 : -1;
  }
  if (op == "--query" && argc > 2) {
    std::string text;
    if (HKEY k = open_key(KEY_READ, false)) {
      char buf[2048];
      DWORD size = sizeof buf - 1, type = 0;
      if (RegQueryValueExA(k, argv[1], nullptr, &type, reinterpret_cast<BYTE *>(buf), &size) == ERROR_SUCCESS &&
          (type == REG_SZ || type == REG_EXPAND_SZ)) {
        buf[size] = 0;
        text = buf;
      }
      RegCloseKey(k);
    }
    write_file(argv[2], text);
    return 3;
  }
  if (op == "--key-after" && argc > 1) {
    *key_after = argv[1];
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  std::string key_after;
  ++argv;
  --argc;
  while (argc > 0) {
    int took = registry_step(argc, argv, &key_after);
    if (took < 0) {
      fprintf(stderr, "run_and_answer: the registry step %s failed\n", argv[0]);
      return 2;
    }
    if (took == 0) break;
    argv += took;
    argc -= took;
  }
  // From here as before: argv[0] stands for the program's own name.
  --argv;
  ++argc;
  HANDLE held = INVALID_HANDLE_VALUE;
  if (argc > 2 && std::string(argv[1]) == "--hold") {
    held = CreateFileA(argv[2], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (held == INVALID_HANDLE_VALUE) {
      fprintf(stderr, "run_and_answer: cannot open %s (error %lu)\n", argv[2], GetLastError());
      return 2;
    }
    argv += 2;
    argc -= 2;
  }
  if (argc == 1 && key_after.empty()) return 0;  // registry steps only
  if (argc < 3) {
    fprintf(stderr, "usage: run_and_answer [registry steps] [--hold <file>] <report> <program> [arguments...]\n");
    return 2;
  }
  std::string command = "\"" + std::string(argv[2]) + "\"";
  for (int i = 3; i < argc; ++i) command += " \"" + std::string(argv[i]) + "\"";

  STARTUPINFOA start = {};
  start.cb = sizeof start;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start,
                      &process)) {
    fprintf(stderr, "run_and_answer: cannot start %s (error %lu)\n", argv[2], GetLastError());
    return 2;
  }

  std::string report;
  DWORD waited = 0, limit = 60000;
  if (const char *scale = getenv("TARVOX_WINE_SCALE")) limit *= static_cast<DWORD>(atoi(scale) > 0 ? atoi(scale) : 1);
  HWND answered = nullptr;
  while (WaitForSingleObject(process.hProcess, 50) == WAIT_TIMEOUT) {
    waited += 50;
    if (waited > limit) {
      TerminateProcess(process.hProcess, 99);
      report += "timeout\n";
      break;
    }
    HWND box = wintest::find_box(process.dwProcessId);
    if (!box || box == answered) continue;
    Sleep(100);  // let the box finish laying itself out
    wintest::BoxSeen seen = wintest::answer(box);
    answered = box;
    std::string buttons;
    for (const std::string &b : seen.buttons) buttons += (buttons.empty() ? "" : ",") + b;
    report += "box\ncaption=" + seen.caption + "\nicon=" + (seen.icon ? "yes" : "no") +
              "\nowner=" + (seen.owned ? "window" : "none") + "\nbuttons=" + buttons +
              "\ntext=" + seen.text + "\nend\n";
  }
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  report += "exit=" + std::to_string(code) + "\n";
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (held != INVALID_HANDLE_VALUE) CloseHandle(held);

  if (!key_after.empty()) write_file(key_after.c_str(), key_present() ? "present" : "absent");
  FILE *out = fopen(argv[1], "wb");
  if (!out) return 2;
  fwrite(report.data(), 1, report.size(), out);
  fclose(out);
  return 0;
}
