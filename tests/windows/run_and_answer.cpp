// Runs a program as a user would, answering each message box it shows with OK, and writes a
// report of what it showed and how it ended:
//   box / caption=... / icon=yes|no / owner=none|window / buttons=OK[,...] / text=... / end
//   exit=<code>
//
//   run_and_answer.exe [--hold <file>] <report file> <program> [arguments...]
//
// --hold keeps the file open, as another program would, while the program runs: readable by
// others but neither deletable nor renamable.
#include <windows.h>
#include <stdio.h>

#include <string>

#include "tests/windows/message_box.h"

int main(int argc, char **argv) {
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
  if (argc < 3) {
    fprintf(stderr, "usage: run_and_answer [--hold <file>] <report> <program> [arguments...]\n");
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
  DWORD waited = 0;
  HWND answered = nullptr;
  while (WaitForSingleObject(process.hProcess, 50) == WAIT_TIMEOUT) {
    waited += 50;
    if (waited > 60000) {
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

  FILE *out = fopen(argv[1], "wb");
  if (!out) return 2;
  fwrite(report.data(), 1, report.size(), out);
  fclose(out);
  return 0;
}
