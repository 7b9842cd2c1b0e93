// pipe_parent PROGRAM [ARGS...]: starts PROGRAM with standard input, output and error on
// pipes made here with CreatePipe, the way a Windows chess interface starts an engine,
// and copies its own standard input to the child and the child's output back. Once its
// own input ends it closes the child's, then waits for the child and exits with its status.
#include <windows.h>

#include <string>
#include <thread>

namespace {

void copyAll(HANDLE from, HANDLE to, bool closeTo) {
    char buf[4096];
    DWORD got, put;
    bool open = true;
    while (open && ReadFile(from, buf, sizeof buf, &got, nullptr) && got > 0)
        for (DWORD done = 0; open && done < got; done += put)
            open = WriteFile(to, buf + done, got - done, &put, nullptr);
    if (closeTo) CloseHandle(to);
}

// Quotes one argument for the child's command line (no quotes or trailing backslashes
// inside: the tests pass none).
std::string quoted(const char* arg) { return std::string("\"") + arg + "\""; }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE inRead, inWrite, outRead, outWrite, errRead, errWrite;
    if (!CreatePipe(&inRead, &inWrite, &inherit, 0) || !CreatePipe(&outRead, &outWrite, &inherit, 0) ||
        !CreatePipe(&errRead, &errWrite, &inherit, 0))
        return 3;
    // The parent's ends stay out of the child, or the child never sees its input end.
    SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);

    std::string cmd = quoted(argv[1]);
    for (int i = 2; i < argc; ++i) cmd += " " + quoted(argv[i]);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = inRead;
    si.hStdOutput = outWrite;
    si.hStdError = errWrite;
    PROCESS_INFORMATION pi;
    if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) return 4;
    CloseHandle(inRead);
    CloseHandle(outWrite);
    CloseHandle(errWrite);

    std::thread(copyAll, GetStdHandle(STD_INPUT_HANDLE), inWrite, true).detach();
    std::thread out(copyAll, outRead, GetStdHandle(STD_OUTPUT_HANDLE), false);
    std::thread err(copyAll, errRead, GetStdHandle(STD_ERROR_HANDLE), false);
    WaitForSingleObject(pi.hProcess, INFINITE);
    out.join();
    err.join();
    DWORD status = 1;
    GetExitCodeProcess(pi.hProcess, &status);
    return int(status);
}
