// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/target_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

// Passed to posix_spawn so that the child gets the test's environment.
extern char** environ;

CTargetProcess::CTargetProcess(const std::string& argv0, const std::vector<std::string>& args,
                               const std::string& program) {
  std::vector<std::string> words{argv0.empty() ? program : argv0};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into the strings of words, so words must stay alive until posix_spawn has run.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  // The child's input is a socket so that writing to a child that is gone
  // fails instead of raising SIGPIPE.
  int input[2];
  int output[2];
  // On any failure here pid_ stays -1 and ready_ false, so Ready() reports that the child did not
  // start.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, input) != 0) return;
  if (pipe2(output, O_CLOEXEC) != 0) {
    close(input[0]);
    close(input[1]);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child reads from input[1] and writes to output[1]; dup2 clears close-on-exec on the new
  // descriptors, so only these two ends reach the child.
  posix_spawn_file_actions_adddup2(&actions, input[1], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops the child's ends; otherwise a child that dies before "ready" would never give
  // ReadOffers an end of file.
  close(input[1]);
  close(output[1]);
  input_ = input[0];
  if (pid_ > 0) {
    // Blocks until the child prints "ready" or closes its standard output.
    ReadOffers(output[0]);
  } else {
    close(output[0]);
  }
}

CTargetProcess::~CTargetProcess() {
  // A child that was not reaped is killed and waited for, so that none outlives its test.
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (input_ >= 0) close(input_);
}

// For example the line "hp=0x1A4" stores 0x1A4 under "hp"; lines without "=0x" are skipped, and a
// name offered twice keeps its last value.
void CTargetProcess::ReadOffers(int outputFd) {
  FILE* output = fdopen(outputFd, "r");
  if (!output) {
    close(outputFd);
    return;
  }
  char line[256];
  while (std::fgets(line, sizeof line, output)) {
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (text == "ready") {
      ready_ = true;
      break;
    }
    size_t equals = text.find("=0x");
    if (equals == std::string::npos) continue;
    addresses_[text.substr(0, equals)] = std::strtoull(text.c_str() + equals + 3, nullptr, 16);
  }
  // fclose also closes outputFd.
  std::fclose(output);
}

uint64_t CTargetProcess::Offered(const std::string& name) const {
  auto found = addresses_.find(name);
  return found == addresses_.end() ? 0 : found->second;
}

bool CTargetProcess::Send(const std::string& line) {
  const std::string text = line + "\n";
  // MSG_NOSIGNAL makes a send to a child that is gone fail instead of raising SIGPIPE; the result
  // is true only when the whole line went out in one call.
  return send(input_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
}

bool CTargetProcess::ExitAndWaitForZombie() {
  if (!Send("exit")) return false;
  siginfo_t info{};
  // WNOWAIT leaves the child a zombie until Reap.
  return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) == 0;
}

int CTargetProcess::Reap() {
  int status = 0;
  // A second call returns -1 without waiting, and reaped_ also tells the destructor not to kill
  // the pid.
  if (reaped_ || waitpid(pid_, &status, 0) != pid_) return -1;
  reaped_ = true;
  // A child killed by a signal gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
