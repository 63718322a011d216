// For tests that need a process of another user: RunAsOtherUser forks, the child takes the user
// and group `uid` (no other groups), runs `body` and exits with what it returns. With
// `pass_file_permissions` the child keeps the power to pass file permissions, so that it can
// reach a private folder and a test shows what a check beyond the folder refuses.
//
// `body` runs in a fork of a process that may have other threads: it should take no lock that
// one of them could hold (the allocator is safe after a fork). `while_waiting` runs in the parent, again and
// again, until the child has ended. Returns the child's exit code, kNoOtherUser when this process cannot make
// another user (it is not root, or the system refuses the change), -1 when the child died of a signal (it
// gets SIGALRM after `timeout_s` seconds).
#pragma once

#include <grp.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>

namespace platform::system::testing {

inline constexpr int kNoOtherUser = 77;
// The user "nobody" on Debian; its number is fixed there.
inline constexpr uid_t kNobody = 65534;

template <class Body, class Wait>
int RunAsOtherUser(uid_t uid, bool pass_file_permissions, Body body, Wait while_waiting,
                   unsigned timeout_s = 10) {
  if (::geteuid() != 0) return kNoOtherUser;
  const pid_t child = ::fork();
  if (child < 0) return kNoOtherUser;
  if (child == 0) {
    ::alarm(timeout_s);
    if (pass_file_permissions && ::prctl(PR_SET_KEEPCAPS, 1, 0, 0, 0) != 0) ::_exit(kNoOtherUser);
    if (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0)
      ::_exit(kNoOtherUser);
    if (pass_file_permissions) {
      __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
      __user_cap_data_struct data[2] = {};
      data[0].effective = data[0].permitted = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
      if (::syscall(SYS_capset, &header, data) != 0) ::_exit(kNoOtherUser);
    }
    ::_exit(body());
  }
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (done < 0) return -1;
    while_waiting();
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace platform::system::testing
