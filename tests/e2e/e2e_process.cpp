// Child processes, program files and polling for the end-to-end tests.
#include "e2e_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

// Starts child programs for the tests, collects their exit status and polls for the files they
// write. start_process forks a child whose stdin, stdout and stderr are files under harness_dir();
// wait_for_exit or stop_process then collects its status through reap, and run_to_end and
// run_program chain these steps. The ChildProcess record carries the pid, the output paths and the
// reaped flag from call to call, so start_process has to fill it first. The waits take a deadline
// from deadline_after and sleep with pause_ms between two looks.
Clock::time_point deadline_after(double seconds) {
  return Clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
}

void pause_ms(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool copy_program(const std::string& from, const std::string& to) {
  // The chain stops at the first failure, so a missing source leaves the target untouched. chmod
  // comes last because it needs the target to exist.
  return file_exists(from) && write_string(to, read_string(from)) && chmod(to.c_str(), 0755) == 0;
}

::testing::AssertionResult wait_for_file(const std::string& path, const std::string& bytes) {
  const Clock::time_point deadline = deadline_after(kWaitSeconds);
  for (;;) {
    // Existence is tracked apart from the content, so that waiting for an empty file isn't
    // satisfied by a missing one.
    const bool exists = file_exists(path);
    const std::string content = exists ? read_string(path) : "";
    if (exists && content == bytes) return ::testing::AssertionSuccess();
    // Checked only after a look, so the file is examined at least once however late the call runs.
    if (Clock::now() > deadline) {
      if (!exists) return ::testing::AssertionFailure() << "no file " << path;
      return ::testing::AssertionFailure() << path << " holds " << content.size()
                                           << " bytes, not the " << bytes.size() << " expected";
    }
    pause_ms(20);
  }
}

::testing::AssertionResult wait_for_saved_recording(const std::string& path_file) {
  const Clock::time_point deadline = deadline_after(60);
  while (Clock::now() < deadline) {
    if (!read_string(path_file).empty()) return ::testing::AssertionSuccess();
    pause_ms(50);
  }
  return ::testing::AssertionFailure() << path_file << " never came";
}

::testing::AssertionResult wait_for_file_size(const std::string& path, long size) {
  const Clock::time_point deadline = deadline_after(kWaitSeconds);
  for (;;) {
    struct stat info;
    const bool exists = stat(path.c_str(), &info) == 0;
    // info is filled only when stat succeeds, so its size is read only behind exists.
    if (exists && info.st_size == size) return ::testing::AssertionSuccess();
    if (Clock::now() > deadline) {
      if (!exists) return ::testing::AssertionFailure() << "no file " << path;
      return ::testing::AssertionFailure() << path << " is " << info.st_size
                                           << " bytes long, not " << size;
    }
    pause_ms(20);
  }
}

// The pointers borrow the strings of argv, which must outlive them. The closing null is the end
// mark execvp needs.
static std::vector<char*> argv_pointers(const std::vector<std::string>& argv) {
  std::vector<char*> pointers;
  for (const std::string& arg : argv) pointers.push_back(const_cast<char*>(arg.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// In the child, before exec: a child must not outlive a test program that
// dies (a crash, a ctest timeout), so the kernel kills it with its parent.
void bind_to_parent(pid_t parent, int signal_number) {
  // Set before the parent check: if the parent died before this call no signal would come, but
  // getppid then no longer matches and the child exits by itself.
  prctl(PR_SET_PDEATHSIG, signal_number);
  if (getppid() != parent) _exit(127);
}

std::string harness_dir() {
  // Made once, on the first call; later calls return the same path.
  static std::string dir = make_scratch_dir();
  return dir;
}

// The console files live apart from the working directory, which a test may
// take away while the program runs.
bool start_process(const std::vector<std::string>& argv, const std::string& dir,
                   const std::string& stdin_text, ChildProcess* child) {
  // Numbers the console files, so that two children never share them: the first start uses
  // 1.stdin, 1.stdout and 1.stderr.
  static int serial = 0;
  const std::string stem = harness_dir() + "/" + std::to_string(++serial);
  const std::string stdin_path = stem + ".stdin";
  child->stdout_path = stem + ".stdout";
  child->stderr_path = stem + ".stderr";
  child->reaped = false;
  // Written before the fork, so the child finds its whole input there.
  if (!write_string(stdin_path, stdin_text)) return false;
  std::vector<char*> args = argv_pointers(argv);
  // Taken before the fork: in the child getpid would give the child's own id, and bind_to_parent
  // needs the parent's.
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    bind_to_parent(parent, SIGKILL);
    const int in = open(stdin_path.c_str(), O_RDONLY);
    const int out = open(child->stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(child->stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The files are opened before chdir, so their paths are still resolved against the test
    // program's directory.
    if (in < 0 || out < 0 || err < 0 || chdir(dir.c_str()) != 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // Runs after chdir, so a relative program path with a slash is looked up from dir; a bare name
    // is searched for in PATH.
    execvp(args[0], args.data());
    // Reached only when exec fails. start_process has returned true all the same, and the failure
    // shows up as exit status 127. _exit skips the exit handlers the child copied from the test
    // program.
    _exit(127);
  }
  child->pid = pid;
  return true;
}

static bool reap(ChildProcess* child, int options) {
  // A child already collected, or never started, counts as done: a second waitpid could meet a pid
  // that has been given to another process.
  if (child->reaped || child->pid <= 0) return true;
  int status = 0;
  const pid_t done = waitpid(child->pid, &status, options);
  // With WNOHANG waitpid returns 0 while the child still runs, which ends up here as false.
  if (done != child->pid) return false;
  child->status = status;
  child->reaped = true;
  return true;
}

bool wait_for_exit(ChildProcess* child, double seconds) {
  const Clock::time_point deadline = deadline_after(seconds);
  while (!reap(child, WNOHANG)) {
    // A child that overruns is left running; the caller has to stop it, as run_to_end does.
    if (Clock::now() > deadline) return false;
    pause_ms(5);
  }
  return true;
}

void stop_process(ChildProcess* child) {
  if (child->reaped || child->pid <= 0) return;
  kill(child->pid, SIGKILL);
  // Waits without WNOHANG, so the killed child doesn't stay behind as a zombie.
  reap(child, 0);
}

std::string describe_status(int status) {
  // Each macro pair goes together: WEXITSTATUS means something only after WIFEXITED, WTERMSIG only
  // after WIFSIGNALED. A child whose exec failed gives "exit status 127".
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("killed by ") + strsignal(WTERMSIG(status));
  return "status " + std::to_string(status);
}

std::string child_stdout(const ChildProcess& child) { return read_string(child.stdout_path); }
std::string child_stderr(const ChildProcess& child) { return read_string(child.stderr_path); }

static std::string joined(const std::vector<std::string>& argv) {
  std::string line;
  for (const std::string& arg : argv) line += (line.empty() ? "" : " ") + arg;
  return line;
}

::testing::AssertionResult run_to_end(const std::vector<std::string>& argv,
                                      const std::string& dir, double seconds,
                                      ChildProcess* child) {
  if (!start_process(argv, dir, "", child))
    return ::testing::AssertionFailure() << "could not start " << joined(argv);
  if (!wait_for_exit(child, seconds)) {
    stop_process(child);
    return ::testing::AssertionFailure() << joined(argv) << " did not end within " << seconds
                                         << " s";
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult run_program(const std::vector<std::string>& argv,
                                       const std::string& dir) {
  ChildProcess child;
  const ::testing::AssertionResult ran = run_to_end(argv, dir, kWaitSeconds, &child);
  if (!ran) return ran;
  // Read before the two files are removed, since the failure message below still needs the text.
  const std::string output = child_stdout(child) + child_stderr(child);
  std::remove(child.stdout_path.c_str());
  std::remove(child.stderr_path.c_str());
  if (WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << joined(argv) << ": " << describe_status(child.status)
                                       << "\n" << output;
}

// Looks without reaping, so that the caller can still collect the status.
bool has_ended(const ChildProcess& child) {
  if (child.reaped) return true;
  siginfo_t info;
  // waitid returns 0 both for an ended child and for one still running; si_pid staying 0 marks the
  // second case.
  info.si_pid = 0;
  // WNOWAIT leaves the child waitable, so reap can still get its status. An error counts as ended,
  // so that wait_for_window doesn't go on waiting for a child that can't be found.
  if (waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
    return true;
  return info.si_pid != 0;
}
