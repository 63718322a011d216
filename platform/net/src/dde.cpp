/*
 * Carries DDE conversations between instances of one thread by calling the server's call-back
 * directly, and between processes by frames over Unix-domain sockets. State lives in one
 * thread-local layer whose handles are looked up again after a call-back, because a call-back may
 * close what the caller was working on. A registered service listens on a socket file named after
 * it, and a connect tries this thread's instances before that file. Sockets are read by a thread
 * timer, by WaitForDdeActivity and by a client waiting for its reply. Advise values and disconnect
 * notices go through a hidden window, so their call-backs run from the message loop.
 */
#include "platform/net/dde.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/net/dde_wire.h"
#include "platform/system/message_loop.h"
#include "platform/system/paths.h"

namespace platform::net::dde {

namespace sys = platform::system;

namespace {

constexpr UINT kDeliverMessage = sys::WM_USER + 1;     // wParam: conversation with values waiting
constexpr UINT kDisconnectMessage = sys::WM_USER + 2;  // wParam: instance, lParam: conversation
constexpr UINT kPollIntervalMs = 10;
// Bounds the wait for the server's ConnectReply, as the client API passes no time-out for
// connecting.
constexpr DWORD kConnectTimeoutMs = 2000;
// 8 MiB (8 * 1048576 = 8388608 bytes), measured on what is left unsent after a write attempt.
constexpr std::size_t kMaxBacklog = 8u << 20;

// Folds ASCII letters and leaves other bytes as they are, so the result does not depend on the
// locale. Name comparison and socket file names both use it and so agree on which services are the
// same.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool SameName(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

// True when the process at the other end of a local socket runs as this process's user.
bool PeerIsThisUser(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
         peer.uid == ::geteuid();
}

// The path of a service's socket, or "" when the private runtime folder cannot be used.
std::string ServicePathOrNone(const std::string& service) {
  // An exception while building the path becomes an ordinary failure: Listen then refuses the
  // registration and ConnectOtherProcess finds no server.
  try {
    return LocalServicePath(service);
  } catch (const std::exception&) {
    return {};
  }
}

// One registration made by DdeInitialize. It owns its strings, data handles, listeners and
// conversations by id, and DdeUninitialize removes them by that id.
struct Instance {
  DdeCallback callback;
  DWORD flags = 0;
  UINT last_error = DMLERR_NO_ERROR;
  std::vector<std::string> services;  // in the order registered, as given
};

// A counted name. Texts of one instance that differ just in ASCII case share an entry, which keeps
// the first spelling and goes when uses reaches 0.
struct StringEntry {
  DWORD instance = 0;
  std::string text;
  int uses = 0;
};

// The bytes behind a data handle. The entry stays until it is taken by TakeData, freed by the
// caller or dropped with its instance.
struct DataEntry {
  DWORD instance = 0;
  std::string bytes;
  UINT format = 0;
};

struct Link {
  std::string item;
  UINT format = 0;
};

// One side of a conversation. In this process the two sides name each other in partner and have no
// fd; across processes there is an fd and partner stays 0. Functions hold it by shared_ptr, so it
// outlives its removal from the layer while a call-back is still on the stack.
struct Conversation {
  HCONV handle = 0;
  DWORD instance = 0;
  bool client = false;
  // Set once the server has accepted. Until then a close raises no disconnect notice, since the
  // owner never had the conversation.
  bool established = false;
  std::string service;
  std::string topic;
  HCONV partner = 0;  // the other side in this process
  int fd = -1;        // the local socket to the other process
  std::string incoming;
  std::string outgoing;        // frames the socket has not taken yet
  std::vector<Link> links;     // a server's advise links
  std::deque<Frame> arrivals;  // a client's advise values waiting for its call-back
  std::uint32_t next_id = 1;
  // 0 means no reply is awaited, which is why Exchange keeps 0 out of the ids it gives.
  std::uint32_t awaited_id = 0;  // the reply a client waits for
  std::optional<Frame> reply;
};

struct Listener {
  DWORD instance = 0;
  std::string service;
  std::string path;
  int fd = -1;
};

struct Layer {
  DWORD next_instance = 0x11;
  // Strings, data and conversations draw from this one counter. Starting well above 1 keeps real
  // handles apart from the 0 and 1 that call-backs and functions return as plain answers.
  std::uint32_t next_handle = 0x1001;
  std::map<DWORD, Instance> instances;
  std::map<HSZ, StringEntry> strings;
  std::map<HDDEDATA, DataEntry> data;
  std::map<HCONV, std::shared_ptr<Conversation>> conversations;
  std::vector<Listener> listeners;
  sys::HWND window = 0;
  sys::UINT_PTR timer = 0;
};

// Each thread has its own instances and handles, so no locking is needed, and a handle made on one
// thread is unknown on another.
thread_local Layer layer;

// The pointer holds until the instance is erased, which a call-back can do through
// DdeUninitialize; look it up again after calling out.
Instance* FindInstance(DWORD id) {
  auto it = layer.instances.find(id);
  return it == layer.instances.end() ? nullptr : &it->second;
}

void SetError(DWORD id, UINT code) {
  if (Instance* instance = FindInstance(id)) instance->last_error = code;
}

std::shared_ptr<Conversation> FindConversation(HCONV handle) {
  auto it = layer.conversations.find(handle);
  return it == layer.conversations.end() ? nullptr : it->second;
}

// A handle belonging to another instance counts as unknown, so instances cannot read each other's
// names.
std::optional<std::string> StringOf(DWORD instance, HSZ hsz) {
  auto it = layer.strings.find(hsz);
  if (it == layer.strings.end() || it->second.instance != instance) return std::nullopt;
  return it->second.text;
}

// Calls an instance's call-back with string handles of its own for the two names; they are
// freed afterwards. 0 when the instance has gone.
HDDEDATA Call(DWORD instance_id, UINT type, UINT format, HCONV conversation, const std::string* name1,
              const std::string* name2, HDDEDATA data, std::uintptr_t data1 = 0, std::uintptr_t data2 = 0) {
  Instance* instance = FindInstance(instance_id);
  if (!instance || !instance->callback) return 0;
  const DdeCallback callback = instance->callback;  // the call-back may re-initialise or end it
  const HSZ h1 = name1 ? DdeCreateStringHandle(instance_id, *name1, CP_WINANSI) : 0;
  const HSZ h2 = name2 ? DdeCreateStringHandle(instance_id, *name2, CP_WINANSI) : 0;
  HDDEDATA result = 0;
  // An exception from the call-back is turned into 0, the same answer as a refusal, and does not
  // unwind through the socket or window code that called.
  try {
    result = callback(type, format, conversation, h1, h2, data, data1, data2);
  } catch (...) {
    result = 0;
  }
  // Gives back just the use taken above. If the call-back made a handle for the same text it keeps
  // its own use, and if it ended the instance the call finds nothing and returns false.
  if (h1) DdeFreeStringHandle(instance_id, h1);
  if (h2) DdeFreeStringHandle(instance_id, h2);
  return result;
}

// The bytes of a data handle an instance's call-back returned, which the layer then frees.
std::optional<std::string> TakeData(HDDEDATA handle) {
  // Call-back results such as 0 or 1 match no entry and give nullopt, which callers treat as no
  // data supplied.
  auto it = layer.data.find(handle);
  if (it == layer.data.end()) return std::nullopt;
  std::string bytes = std::move(it->second.bytes);
  layer.data.erase(it);
  return bytes;
}

HDDEDATA NewData(DWORD instance, std::string bytes, UINT format) {
  const HDDEDATA handle = layer.next_handle++;
  layer.data[handle] = DataEntry{instance, std::move(bytes), format};
  return handle;
}

// Declared ahead because sending, reading and closing call one another: a failed write closes the
// conversation, and closing can reach the partner and the timer.
void CloseConversation(const std::shared_ptr<Conversation>& conversation, bool tell_owner);
void DispatchWindow(UINT message, sys::WPARAM w, sys::LPARAM l);
bool PollSockets(int timeout_ms);

// Creates the window on first use, and again if the earlier one no longer exists, so callers ask
// for it at each post and keep no copy.
sys::HWND LayerWindow() {
  if (!layer.window || !sys::IsWindow(layer.window))
    layer.window =
        sys::CreateHiddenWindow([](sys::HWND, UINT message, sys::WPARAM w, sys::LPARAM l) -> sys::LRESULT {
          DispatchWindow(message, w, l);
          return 0;
        });
  return layer.window;
}

bool AnySocket() {
  if (!layer.listeners.empty()) return true;
  return std::any_of(layer.conversations.begin(), layer.conversations.end(),
                     [](const auto& entry) { return entry.second->fd >= 0; });
}

// Socket traffic is read on every pass of the loop while any socket is open.
void UpdatePollTimer() {
  // Safe to call repeatedly: an existing timer is kept while a socket is open, and stopped once
  // the last one closes. Code that opens or closes a socket calls this afterwards.
  if (AnySocket()) {
    if (!layer.timer)
      layer.timer =
          sys::SetTimer(0, 0, kPollIntervalMs, [](sys::HWND, UINT, sys::UINT_PTR, DWORD) { PollSockets(0); });
  } else if (layer.timer) {
    sys::KillTimer(0, std::exchange(layer.timer, 0));
  }
}

void QueueArrival(const std::shared_ptr<Conversation>& client, Frame frame) {
  // One message is posted for each queued value and DispatchWindow takes one value for each
  // message, so values reach the call-back in order.
  client->arrivals.push_back(std::move(frame));
  sys::PostMessage(LayerWindow(), kDeliverMessage, client->handle, 0);
}

void QueueDisconnect(DWORD instance, HCONV conversation) {
  // The message carries the instance as well as the conversation, because the conversation has
  // already left the layer and its owner could not be looked up on delivery.
  sys::PostMessage(LayerWindow(), kDisconnectMessage, instance, static_cast<sys::LPARAM>(conversation));
}

// Writes what the socket takes now; the rest waits for the next pass. False when the
// conversation has ended.
bool Flush(const std::shared_ptr<Conversation>& conversation) {
  std::string& out = conversation->outgoing;
  std::size_t sent = 0;
  while (sent < out.size() && conversation->fd >= 0) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error return, where a SIGPIPE would by
    // default end the process. MSG_DONTWAIT makes a full socket return at once.
    const ssize_t n =
        ::send(conversation->fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    // The peer can take nothing more, so the unsent bytes are dropped and the owner is told
    // through the loop.
    out.clear();
    CloseConversation(conversation, true);
    return false;
  }
  // With 100 bytes queued and 60 taken before the socket is full, 40 stay. PollSockets and
  // Exchange ask for POLLOUT while bytes are left and call Flush again.
  out.erase(0, sent);
  return conversation->fd >= 0;
}

// Queues a frame and writes what the socket takes. Writing never blocks, so two processes that
// both send at once cannot hold each other up; a peer that leaves kMaxBacklog bytes unread has
// stopped reading, and the conversation ends.
bool SendFrame(const std::shared_ptr<Conversation>& conversation, const Frame& frame) {
  if (conversation->fd < 0) return false;
  try {
    // A frame that cannot be encoded throws before anything is appended, so the queued stream
    // stays whole and the conversation stays open.
    conversation->outgoing += EncodeFrame(frame);
  } catch (const std::exception&) {
    return false;
  }
  if (!Flush(conversation)) return false;
  if (conversation->outgoing.size() > kMaxBacklog) {
    CloseConversation(conversation, true);
    return false;
  }
  return true;
}

// A conversation holds one link per item: a repeated advise start replaces the link it has.
void AddLink(Conversation& server, Link link) {
  for (Link& held : server.links)
    if (SameName(held.item, link.item)) {
      // Replaces format and spelling together and keeps the link's place, so one post sends the
      // item once on this conversation.
      held = std::move(link);
      return;
    }
  server.links.push_back(std::move(link));
}

// A server's side of a conversation: what a client's frame asks, answered by the call-back.
void ServeFrame(const std::shared_ptr<Conversation>& server, const Frame& frame) {
  Frame answer;
  // The client matches replies by this id; an answer with another id is dropped in ClientFrame.
  answer.Id = frame.Id;
  answer.Format = frame.Format;
  if (!server->established) {
    // A connection has to begin with Connect. Nobody was told of this one yet, so it ends without
    // a notice.
    if (frame.Kind != FrameKind::Connect) return CloseConversation(server, false);
    answer.Kind = FrameKind::ConnectReply;
    Instance* instance = FindInstance(server->instance);
    const bool offered =
        instance && std::any_of(instance->services.begin(), instance->services.end(),
                                [&](const std::string& s) { return SameName(s, frame.Name1); });
    // The call-back is asked just for a service this instance has registered, and gets the topic
    // as the first name and the service as the second. Conversation 0 is passed because none is
    // established yet.
    if (offered && Call(server->instance, XTYP_CONNECT, 0, 0, &frame.Name2, &frame.Name1, 0, 0, 0) != 0) {
      // Set before the reply is sent, so that if the write fails the close still notifies the
      // instance that accepted.
      server->established = true;
      server->service = frame.Name1;
      server->topic = frame.Name2;
      SendFrame(server, answer);
    } else {
      answer.Status = static_cast<std::uint16_t>(DMLERR_NO_CONV_ESTABLISHED);
      SendFrame(server, answer);
      CloseConversation(server, false);
    }
    return;
  }
  switch (frame.Kind) {
    case FrameKind::Request: {
      answer.Kind = FrameKind::Data;
      const HDDEDATA h =
          Call(server->instance, XTYP_REQUEST, frame.Format, server->handle, &server->topic, &frame.Name2, 0);
      // Without data from the call-back the answer goes out lacking DDE_FACK, which the client
      // reports as DMLERR_NOTPROCESSED. Data longer than kMaxFrameData is cut to that length.
      if (auto bytes = TakeData(h)) {
        answer.Status = static_cast<std::uint16_t>(DDE_FACK);
        answer.Data = bytes->substr(0, std::min(bytes->size(), kMaxFrameData));
      }
      SendFrame(server, answer);
      return;
    }
    case FrameKind::AdviseStart: {
      answer.Kind = FrameKind::Ack;
      if (Call(server->instance, XTYP_ADVSTART, frame.Format, server->handle, &server->topic, &frame.Name2,
               0) != 0) {
        // The call-back may have ended the conversation, so the link is added just when the handle
        // is still known.
        if (auto s = FindConversation(server->handle)) AddLink(*s, Link{frame.Name2, frame.Format});
        answer.Status = static_cast<std::uint16_t>(DDE_FACK);
      }
      SendFrame(server, answer);
      return;
    }
    case FrameKind::AdviseStop: {
      answer.Kind = FrameKind::Ack;
      const auto before = server->links.size();
      // The link goes before the call-back runs, so a post made from inside it no longer reaches
      // this item. With no link held, the call-back is not asked and the Ack carries no DDE_FACK.
      std::erase_if(server->links, [&](const Link& l) { return SameName(l.item, frame.Name2); });
      if (server->links.size() != before) {
        answer.Status = static_cast<std::uint16_t>(DDE_FACK);
        Call(server->instance, XTYP_ADVSTOP, frame.Format, server->handle, &server->topic, &frame.Name2, 0);
      }
      SendFrame(server, answer);
      return;
    }
    case FrameKind::AdviseAck:
      return;  // the client took (or refused) a value; nothing to do
    default:
      return CloseConversation(server, true);
  }
}

void ClientFrame(const std::shared_ptr<Conversation>& client, Frame frame) {
  const bool is_reply =
      frame.Kind == FrameKind::ConnectReply || frame.Kind == FrameKind::Data || frame.Kind == FrameKind::Ack;
  if (is_reply) {
    // Accepts the one reply Exchange is waiting for. Once it stops waiting, awaited_id is 0 and
    // stragglers fall through.
    if (client->awaited_id != 0 && frame.Id == client->awaited_id) client->reply = std::move(frame);
    return;  // a late reply to a request that timed out
  }
  // The value waits for the message loop, so a client blocked in Exchange does not get its advise
  // call-back in the middle of a transaction.
  if (frame.Kind == FrameKind::AdviseData && client->established)
    return QueueArrival(client, std::move(frame));
  CloseConversation(client, true);
}

// Reads what the socket holds and handles each whole frame; a broken stream or a frame that
// can never be one ends the conversation.
void ReadSocket(const std::shared_ptr<Conversation>& conversation) {
  char buffer[65536];
  bool ended = false;
  while (conversation->fd >= 0) {
    const ssize_t n = ::recv(conversation->fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      conversation->incoming.append(buffer, static_cast<std::size_t>(n));
      // A short read suggests the socket is drained. Should more have come in meanwhile, the next
      // poll reports it, since poll signals for as long as bytes remain.
      if (static_cast<std::size_t>(n) < sizeof buffer) break;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    // End of stream or a hard error is only noted here, so that whole frames already received are
    // still handled before the close.
    ended = true;
    break;
  }
  std::size_t at = 0;
  // The fd is tested on every round because handling a frame can close the conversation.
  while (conversation->fd >= 0) {
    Frame frame;
    std::size_t used = 0;
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(conversation->incoming.data()) + at,
                                 conversation->incoming.size() - at);
    const DecodeStatus status = DecodeFrame(bytes, frame, used);
    if (status == DecodeStatus::NeedMore) break;
    if (status == DecodeStatus::Bad) {
      ended = true;
      break;
    }
    at += used;
    if (conversation->client)
      ClientFrame(conversation, std::move(frame));
    else
      ServeFrame(conversation, frame);
  }
  // Handled frames are removed together after the loop. With 250 bytes holding two frames of 100,
  // at is 200 and the 50 bytes of the unfinished third stay for the next read.
  if (conversation->fd >= 0) conversation->incoming.erase(0, at);
  if (ended && conversation->fd >= 0) CloseConversation(conversation, true);
}

void AcceptClients(Listener& listener) {
  // The listening socket is non-blocking, so the loop takes the waiting connections and leaves
  // when accept4 reports none or an error.
  for (;;) {
    const int fd = ::accept4(listener.fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    if (!PeerIsThisUser(fd)) {
      ::close(fd);  // another user's process gets no conversation
      continue;
    }
    // The entry starts unestablished; ServeFrame asks the call-back once the Connect frame
    // arrives.
    auto server = std::make_shared<Conversation>();
    server->handle = layer.next_handle++;
    server->instance = listener.instance;
    server->fd = fd;
    layer.conversations[server->handle] = server;
  }
}

bool PollSockets(int timeout_ms) {
  // The sockets are listed first and their owners looked up again after the poll, because handling
  // one socket may add or remove listeners and conversations.
  std::vector<pollfd> fds;
  std::vector<std::pair<bool, std::uint32_t>> owners;  // listener (by fd) or conversation
  for (const Listener& l : layer.listeners) {
    fds.push_back(pollfd{l.fd, POLLIN, 0});
    owners.emplace_back(true, static_cast<std::uint32_t>(l.fd));
  }
  for (const auto& [handle, c] : layer.conversations) {
    if (c->fd < 0) continue;
    // POLLOUT is asked for just while bytes are queued. An idle socket is normally writable, and
    // asking regardless would make poll return at once.
    fds.push_back(pollfd{c->fd, static_cast<short>(POLLIN | (c->outgoing.empty() ? 0 : POLLOUT)), 0});
    owners.emplace_back(false, handle);
  }
  if (fds.empty()) return false;
  if (::poll(fds.data(), fds.size(), timeout_ms) <= 0) return false;
  bool any = false;
  for (std::size_t i = 0; i < fds.size(); ++i) {
    if (!fds[i].revents) continue;
    any = true;
    if (owners[i].first) {
      for (Listener& l : layer.listeners)
        if (l.fd == static_cast<int>(owners[i].second)) {
          AcceptClients(l);
          break;
        }
    } else if (auto c = FindConversation(owners[i].second)) {
      // A failed flush has already closed the conversation, so there is nothing left to read.
      if ((fds[i].revents & POLLOUT) && !Flush(c)) continue;
      // Besides POLLIN this covers hang-up and error, which ReadSocket then meets as an end of
      // stream or a failed read.
      if (fds[i].revents & ~POLLOUT) ReadSocket(c);
    }
  }
  UpdatePollTimer();
  return any;
}

void CloseConversation(const std::shared_ptr<Conversation>& conversation, bool tell_owner) {
  // Removal from the layer comes first and doubles as the guard: a second close of the same
  // conversation, direct or by recursion, stops here.
  if (!layer.conversations.erase(conversation->handle)) return;
  // Setting fd to -1 tells loops further up the stack, in Flush, ReadSocket and Exchange, that the
  // conversation has ended.
  if (conversation->fd >= 0) ::close(std::exchange(conversation->fd, -1));
  conversation->arrivals.clear();
  if (tell_owner && conversation->established) QueueDisconnect(conversation->instance, conversation->handle);
  if (conversation->partner) {
    if (auto partner = FindConversation(conversation->partner)) {
      // Unlinked before the recursive call so the close does not come back. The partner is told
      // even when tell_owner is false: a client that disconnects hears nothing, while its server
      // in this process gets XTYP_DISCONNECT.
      partner->partner = 0;
      CloseConversation(partner, true);
    }
  }
  UpdatePollTimer();
}

void DispatchWindow(UINT message, sys::WPARAM w, sys::LPARAM l) {
  if (message == kDisconnectMessage) {
    Call(static_cast<DWORD>(w), XTYP_DISCONNECT, 0, static_cast<HCONV>(l), nullptr, nullptr, 0);
    return;
  }
  if (message != kDeliverMessage) return;
  auto client = FindConversation(static_cast<HCONV>(w));
  // Closing a conversation leaves its posted messages in the queue, so one may arrive with nothing
  // left to deliver.
  if (!client || client->arrivals.empty()) return;
  // Taken off the queue before calling out, so a call-back that pumps the loop gets the next value
  // and not this one again.
  Frame frame = std::move(client->arrivals.front());
  client->arrivals.pop_front();
  const DWORD instance = client->instance;
  const HDDEDATA data = NewData(instance, std::move(frame.Data), frame.Format);
  const HDDEDATA answer =
      Call(instance, XTYP_ADVDATA, frame.Format, client->handle, &frame.Name1, &frame.Name2, data);
  // The layer frees the handle after the call-back, which must copy what it wants to keep. Erasing
  // does nothing if the call-back freed it already.
  layer.data.erase(data);
  // Just socket conversations are acknowledged, and only if the call-back left them open; within
  // the process there is no fd and no ack.
  if (auto still = FindConversation(client->handle); still && still->fd >= 0) {
    Frame ack;
    ack.Kind = FrameKind::AdviseAck;
    ack.Id = frame.Id;
    ack.Format = frame.Format;
    ack.Status = static_cast<std::uint16_t>(answer & 0xFFFF);
    SendFrame(still, ack);
  }
}

// Held at 0 once the deadline has passed, because poll takes a negative time-out as a wait without
// end.
int Remaining(std::chrono::steady_clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<std::int64_t>(0, left.count()));
}

// Sends a client's frame and waits for the server's reply to it; nullopt on a time-out or an
// ended conversation (`died` tells which).
std::optional<Frame> Exchange(const std::shared_ptr<Conversation>& client, Frame frame, DWORD timeout,
                              bool& died) {
  died = false;
  frame.Id = client->next_id++;
  // When the counter wraps it skips 0, the value that marks no awaited reply.
  if (client->next_id == 0) client->next_id = 1;
  client->awaited_id = frame.Id;
  client->reply.reset();
  if (!SendFrame(client, frame)) {
    died = true;
    return std::nullopt;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
  // Polls this client's socket alone and runs no messages, so other conversations stand still
  // until the reply, the time-out or the end.
  while (!client->reply && client->fd >= 0) {
    pollfd p{client->fd, static_cast<short>(POLLIN | (client->outgoing.empty() ? 0 : POLLOUT)), 0};
    const int ready = ::poll(&p, 1, Remaining(deadline));
    if (ready > 0) {
      if ((p.revents & POLLOUT) && !Flush(client)) break;
      if (p.revents & ~POLLOUT) ReadSocket(client);
      continue;
    }
    // After a signal the wait resumes with the time that is left, as Remaining counts from a fixed
    // deadline.
    if (ready < 0 && errno == EINTR) continue;
    break;
  }
  client->awaited_id = 0;
  // A reply read just before the peer closed still counts, so the conversation is reported dead
  // only when there is no reply.
  if (client->fd < 0 && !client->reply) died = true;
  std::optional<Frame> reply = std::move(client->reply);
  client->reply.reset();
  return reply;
}

int ConnectLocal(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path needs room for its terminating zero: with the 108 bytes Linux gives sun_path, 107
  // characters fit and 108 are refused.
  if (path.size() >= sizeof address.sun_path) return -1;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // Created blocking so that connect finishes before the call returns; the socket turns
  // non-blocking once the peer has been checked.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // A socket served by a process of another user is no service of this user's.
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      !PeerIsThisUser(fd)) {
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  return fd;
}

HCONV ConnectInProcess(DWORD client_instance, const std::string& service, const std::string& topic) {
  // Ids are gathered before any call-back runs, since a call-back may start or end instances and
  // so change the map. One that has gone by its turn answers 0 through Call.
  std::vector<DWORD> candidates;
  for (const auto& [id, instance] : layer.instances) {
    if (instance.flags & APPCMD_CLIENTONLY) continue;
    if (std::any_of(instance.services.begin(), instance.services.end(),
                    [&](const std::string& s) { return SameName(s, service); }))
      candidates.push_back(id);
  }
  for (const DWORD server_instance : candidates) {
    // The last argument tells the call-back whether client and server are the same instance. The
    // first server to accept, in order of id, gets the conversation.
    if (Call(server_instance, XTYP_CONNECT, 0, 0, &topic, &service, 0, 0,
             server_instance == client_instance) == 0)
      continue;
    auto client = std::make_shared<Conversation>();
    auto server = std::make_shared<Conversation>();
    client->handle = layer.next_handle++;
    server->handle = layer.next_handle++;
    client->instance = client_instance;
    server->instance = server_instance;
    client->client = true;
    client->established = server->established = true;
    client->service = server->service = service;
    client->topic = server->topic = topic;
    client->partner = server->handle;
    server->partner = client->handle;
    layer.conversations[client->handle] = client;
    layer.conversations[server->handle] = server;
    return client->handle;
  }
  return 0;
}

HCONV ConnectOtherProcess(DWORD client_instance, const std::string& service, const std::string& topic) {
  // A service of this thread has had its say already; its own socket would answer nobody.
  const std::string path = ServicePathOrNone(service);
  if (path.empty()) return 0;
  if (std::any_of(layer.listeners.begin(), layer.listeners.end(),
                  [&](const Listener& l) { return l.path == path; }))
    return 0;
  const int fd = ConnectLocal(path);
  if (fd < 0) return 0;
  auto client = std::make_shared<Conversation>();
  client->handle = layer.next_handle++;
  client->instance = client_instance;
  client->client = true;
  client->fd = fd;
  client->service = service;
  client->topic = topic;
  // Entered before the handshake because CloseConversation works on conversations the layer holds;
  // a failure during Exchange could not close the socket otherwise.
  layer.conversations[client->handle] = client;
  Frame hello;
  hello.Kind = FrameKind::Connect;
  hello.Name1 = service;
  hello.Name2 = topic;
  bool died = false;
  const std::optional<Frame> reply = Exchange(client, hello, kConnectTimeoutMs, died);
  // Status 0 is the acceptance. A refusal, a time-out and a lost connection all end here, without
  // a disconnect notice because established is still false.
  if (!reply || reply->Kind != FrameKind::ConnectReply || reply->Status != 0) {
    CloseConversation(client, false);
    return 0;
  }
  client->established = true;
  UpdatePollTimer();
  return client->handle;
}

void CloseListener(Listener& listener) {
  // The fd of -1 also marks the listener for removal in Unlisten.
  if (listener.fd >= 0) ::close(std::exchange(listener.fd, -1));
  std::error_code ignored;
  std::filesystem::remove(listener.path, ignored);
}

bool Listen(DWORD instance, const std::string& service) {
  const std::string path = ServicePathOrNone(service);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::error_code ignored;
  // bind fails on a path that exists, so a leftover file has to go first. The probe sends no
  // Connect frame, so a live server drops it without asking its call-back.
  if (std::filesystem::exists(path, ignored)) {
    // A live server keeps its name; the file of one that has gone is taken over.
    const int probe = ConnectLocal(path);
    if (probe >= 0) {
      ::close(probe);
      return false;
    }
    std::filesystem::remove(path, ignored);
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // Only this user may connect; the folder is private as well.
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::chmod(path.c_str(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, 16) != 0) {
    ::close(fd);
    return false;
  }
  layer.listeners.push_back(Listener{instance, service, path, fd});
  UpdatePollTimer();
  return true;
}

void Unlisten(DWORD instance, const std::string* service) {
  for (Listener& l : layer.listeners)
    if (l.instance == instance && (!service || SameName(l.service, *service))) CloseListener(l);
  // Conversations already accepted through these listeners stay open; unregistering a service just
  // stops new ones.
  std::erase_if(layer.listeners, [](const Listener& l) { return l.fd < 0; });
  UpdatePollTimer();
}

}  // namespace

UINT DdeInitialize(DWORD* idInst, DdeCallback callback, DWORD afCmd, DWORD) {
  if (!idInst || !callback) return DMLERR_INVALIDPARAMETER;
  // A non-zero id re-initialises that instance: call-back and flags are replaced, while services,
  // strings and conversations stay.
  if (*idInst != 0) {
    Instance* instance = FindInstance(*idInst);
    if (!instance) return DMLERR_INVALIDPARAMETER;
    instance->callback = std::move(callback);
    instance->flags = afCmd;
    return DMLERR_NO_ERROR;
  }
  const DWORD id = layer.next_instance++;
  layer.instances[id] = Instance{std::move(callback), afCmd, DMLERR_NO_ERROR, {}};
  *idInst = id;
  return DMLERR_NO_ERROR;
}

bool DdeUninitialize(DWORD idInst) {
  if (!FindInstance(idInst)) return false;
  // Collected first because closing erases from the map being walked, and closing one side can
  // remove its partner too.
  std::vector<std::shared_ptr<Conversation>> own;
  for (const auto& [handle, c] : layer.conversations)
    if (c->instance == idInst) own.push_back(c);
  for (const auto& c : own) CloseConversation(c, false);
  Unlisten(idInst, nullptr);
  std::erase_if(layer.strings, [&](const auto& e) { return e.second.instance == idInst; });
  std::erase_if(layer.data, [&](const auto& e) { return e.second.instance == idInst; });
  // Notices still in the message queue for this id find no instance afterwards and are dropped by
  // Call.
  layer.instances.erase(idInst);
  return true;
}

UINT DdeGetLastError(DWORD idInst) {
  Instance* instance = FindInstance(idInst);
  if (!instance) return DMLERR_NOT_INITIALIZED;
  // Reading the error also clears it, so a second call returns DMLERR_NO_ERROR unless something
  // failed in between.
  return std::exchange(instance->last_error, DMLERR_NO_ERROR);
}

HSZ DdeCreateStringHandle(DWORD idInst, const std::string& text, int) {
  if (!FindInstance(idInst)) return 0;
  if (text.size() > kMaxNameLength || text.find('\0') != std::string::npos) {
    SetError(idInst, DMLERR_INVALIDPARAMETER);
    return 0;
  }
  // Creating "Prices" and then "PRICES" returns one handle with uses at 2, and DdeQueryString
  // gives "Prices" for both. Each create needs its own free.
  for (auto& [hsz, entry] : layer.strings) {
    if (entry.instance == idInst && SameName(entry.text, text)) {
      ++entry.uses;
      return hsz;
    }
  }
  const HSZ hsz = layer.next_handle++;
  layer.strings[hsz] = StringEntry{idInst, text, 1};
  return hsz;
}

bool DdeFreeStringHandle(DWORD idInst, HSZ hsz) {
  auto it = layer.strings.find(hsz);
  if (it == layer.strings.end() || it->second.instance != idInst) return false;
  if (--it->second.uses == 0) layer.strings.erase(it);
  return true;
}

std::string DdeQueryString(DWORD idInst, HSZ hsz) { return StringOf(idInst, hsz).value_or(std::string()); }

HDDEDATA DdeNameService(DWORD idInst, HSZ service, HSZ, UINT afCmd) {
  Instance* instance = FindInstance(idInst);
  if (!instance) return 0;
  if (instance->flags & APPCMD_CLIENTONLY) {
    instance->last_error = DMLERR_USAGE;
    return 0;
  }
  if (afCmd & DNS_UNREGISTER) {
    // Handle 0 with DNS_UNREGISTER withdraws all services of the instance.
    if (service == 0) {
      instance->services.clear();
      Unlisten(idInst, nullptr);
      return 1;
    }
    const auto name = StringOf(idInst, service);
    if (!name) return instance->last_error = DMLERR_INVALIDPARAMETER, 0;
    std::erase_if(instance->services, [&](const std::string& s) { return SameName(s, *name); });
    Unlisten(idInst, &*name);
    return 1;
  }
  if (!(afCmd & DNS_REGISTER)) return instance->last_error = DMLERR_INVALIDPARAMETER, 0;
  const auto name = StringOf(idInst, service);
  if (!name || name->empty()) return instance->last_error = DMLERR_INVALIDPARAMETER, 0;
  // Registering a held name again succeeds without a second listener; Listen would find the live
  // socket and refuse.
  if (std::any_of(instance->services.begin(), instance->services.end(),
                  [&](const std::string& s) { return SameName(s, *name); }))
    return 1;
  if (!Listen(idInst, *name)) return instance->last_error = DMLERR_SYS_ERROR, 0;
  FindInstance(idInst)->services.push_back(*name);
  return 1;
}

bool DdePostAdvise(DWORD idInst, HSZ topic, HSZ item) {
  if (!FindInstance(idInst)) return false;
  const auto topic_text = StringOf(idInst, topic);
  const auto item_text = StringOf(idInst, item);
  if (!topic_text || !item_text) {
    SetError(idInst, DMLERR_INVALIDPARAMETER);
    return false;
  }
  // Conversations and links are copied before any call-back runs, because one may stop links or
  // end conversations while the list is worked through.
  std::vector<std::pair<std::shared_ptr<Conversation>, Link>> targets;
  for (const auto& [handle, c] : layer.conversations) {
    if (c->client || c->instance != idInst || !c->established || !SameName(c->topic, *topic_text)) continue;
    for (const Link& link : c->links)
      if (SameName(link.item, *item_text)) targets.emplace_back(c, link);
  }
  std::uintptr_t left = targets.size();
  for (const auto& [server, link] : targets) {
    // The call-back is told how many requests are still to come: with three links it sees 2, 1 and
    // 0, so at 0 it can let go of data kept for the series.
    --left;
    if (!FindConversation(server->handle)) continue;  // ended by an earlier call-back
    const HDDEDATA h =
        Call(idInst, XTYP_ADVREQ, link.format, server->handle, &server->topic, &link.item, 0, left);
    auto bytes = TakeData(h);
    // A call-back that returns no data skips this link; the others still get their values.
    if (!bytes) continue;
    Frame frame;
    frame.Kind = FrameKind::AdviseData;
    frame.Format = static_cast<std::uint16_t>(link.format);
    frame.Name1 = server->topic;
    frame.Name2 = link.item;
    frame.Data = bytes->substr(0, std::min(bytes->size(), kMaxFrameData));
    // A remote client gets a frame. A client in this process gets the value queued on its own
    // side, so its call-back runs from the loop and not inside this call.
    if (server->fd >= 0) {
      frame.Id = server->next_id++;
      SendFrame(server, frame);
    } else if (auto client = FindConversation(server->partner)) {
      QueueArrival(client, std::move(frame));
    }
  }
  return true;
}

HCONV DdeConnect(DWORD idInst, HSZ service, HSZ topic, const CONVCONTEXT*) {
  if (!FindInstance(idInst)) return 0;
  const auto service_text = StringOf(idInst, service);
  const auto topic_text = StringOf(idInst, topic);
  HCONV handle = 0;
  // Names not held, and an empty service, reach no server.
  if (service_text && topic_text && !service_text->empty()) {
    // Servers of this thread are asked first; the socket is tried when none of them accepts.
    handle = ConnectInProcess(idInst, *service_text, *topic_text);
    if (!handle) handle = ConnectOtherProcess(idInst, *service_text, *topic_text);
  }
  if (!handle) SetError(idInst, DMLERR_NO_CONV_ESTABLISHED);
  return handle;
}

bool DdeDisconnect(HCONV conversation) {
  auto c = FindConversation(conversation);
  // Refuses a server's handle. The caller's own side gets no disconnect call-back, but the server
  // is told.
  if (!c || !c->client) return false;
  CloseConversation(c, false);
  return true;
}

HDDEDATA DdeClientTransaction(const std::uint8_t* data, DWORD length, HCONV conversation, HSZ item,
                              UINT format, UINT type, DWORD timeout, DWORD* result) {
  if (result) *result = 0;
  auto client = FindConversation(conversation);
  if (!client || !client->client) return 0;
  const DWORD instance = client->instance;
  const auto item_text = StringOf(instance, item);
  if (!item_text) {
    SetError(instance, DMLERR_INVALIDPARAMETER);
    return 0;
  }
  // Requests and advise starts and stops are carried; a transaction of another type or with data
  // to send fails with DMLERR_NOTPROCESSED.
  if ((data && length) || (type != XTYP_REQUEST && type != XTYP_ADVSTART && type != XTYP_ADVSTOP)) {
    SetError(instance, DMLERR_NOTPROCESSED);
    return 0;
  }
  auto fail = [&](UINT code) -> HDDEDATA {
    SetError(instance, code);
    return 0;
  };
  // Without an fd the server is in this thread, so its call-back runs directly and the time-out
  // plays no part.
  if (client->fd < 0) {
    auto server = FindConversation(client->partner);
    if (!server) return fail(DMLERR_NO_CONV_ESTABLISHED);
    // Copied before calling out, since the call-back may end the conversation these values belong
    // to.
    const std::string topic = server->topic;
    const HCONV server_handle = server->handle;
    const DWORD server_instance = server->instance;
    if (type == XTYP_REQUEST) {
      auto bytes =
          TakeData(Call(server_instance, XTYP_REQUEST, format, server_handle, &topic, &*item_text, 0));
      if (!bytes) return fail(DMLERR_NOTPROCESSED);
      if (result) *result = DDE_FACK;
      // The server's handle was used up by TakeData; the client gets a new one under its own
      // instance and frees it with DdeFreeDataHandle.
      return NewData(instance, std::move(*bytes), format);
    }
    if (type == XTYP_ADVSTART) {
      if (Call(server_instance, XTYP_ADVSTART, format, server_handle, &topic, &*item_text, 0) == 0)
        return fail(DMLERR_NOTPROCESSED);
      // Looked up again because the call-back may accept the advise and yet have ended the
      // conversation.
      auto s = FindConversation(server_handle);
      if (!s) return fail(DMLERR_NO_CONV_ESTABLISHED);
      AddLink(*s, Link{*item_text, format});
      if (result) *result = DDE_FACK;
      return 1;
    }
    const auto before = server->links.size();
    std::erase_if(server->links, [&](const Link& l) { return SameName(l.item, *item_text); });
    if (server->links.size() == before) return fail(DMLERR_NOTPROCESSED);
    Call(server_instance, XTYP_ADVSTOP, format, server_handle, &topic, &*item_text, 0);
    if (result) *result = DDE_FACK;
    return 1;
  }
  Frame frame;
  frame.Kind = type == XTYP_REQUEST    ? FrameKind::Request
               : type == XTYP_ADVSTART ? FrameKind::AdviseStart
                                       : FrameKind::AdviseStop;
  frame.Format = static_cast<std::uint16_t>(format);
  frame.Name2 = *item_text;
  bool died = false;
  const std::optional<Frame> reply = Exchange(client, frame, timeout, died);
  // A lost connection and a time-out are told apart by died, and a time-out gets the code that
  // belongs to its transaction type.
  if (!reply) {
    if (died) return fail(DMLERR_SERVER_DIED);
    return fail(type == XTYP_REQUEST    ? DMLERR_DATAACKTIMEOUT
                : type == XTYP_ADVSTART ? DMLERR_ADVACKTIMEOUT
                                        : DMLERR_UNADVACKTIMEOUT);
  }
  // The server's status is handed over even when it refused, so the caller can read it beside the
  // error.
  if (result) *result = reply->Status;
  if (!(reply->Status & DDE_FACK)) return fail(DMLERR_NOTPROCESSED);
  if (type == XTYP_REQUEST) return NewData(instance, reply->Data, format);
  return 1;
}

HDDEDATA DdeCreateDataHandle(DWORD idInst, const std::uint8_t* source, DWORD length, DWORD offset, HSZ,
                             UINT format, UINT) {
  if (!FindInstance(idInst)) return 0;
  std::string bytes;
  // Copies length bytes starting at source + offset, so the source must reach that far. A null
  // source or zero length gives a valid handle to empty data.
  if (source && length) bytes.assign(reinterpret_cast<const char*>(source) + offset, length);
  return NewData(idInst, std::move(bytes), format);
}

DWORD DdeGetData(HDDEDATA data, std::uint8_t* buffer, DWORD length, DWORD offset) {
  auto it = layer.data.find(data);
  if (it == layer.data.end()) return 0;
  const std::string& bytes = it->second.bytes;
  // A null buffer asks for the size, which is the whole length whatever the offset.
  if (!buffer) return static_cast<DWORD>(bytes.size());
  if (offset >= bytes.size()) return 0;
  // For 10 bytes, offset 4 and length 20 copy 6; an offset of 10 has already returned 0.
  const std::size_t n = std::min<std::size_t>(length, bytes.size() - offset);
  // NOLINTNEXTLINE(bugprone-not-null-terminated-result): the item's bytes as sent
  std::memcpy(buffer, bytes.data() + offset, n);
  return static_cast<DWORD>(n);
}

bool DdeFreeDataHandle(HDDEDATA data) { return layer.data.erase(data) > 0; }

std::string LocalServicePath(const std::string& service) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string name;
  // "My App" becomes "my%20app". A slash turns into %2F, so a service name cannot lead out of the
  // folder, and % itself turns into %25, so different names get different files.
  for (const char ch : Lower(service)) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      name.push_back(ch);
    } else {
      name.push_back('%');
      name.push_back(kHex[c >> 4]);
      name.push_back(kHex[c & 15]);
    }
  }
  // The data folder's key: FNV-1a of its full path (links resolved, no final slash), 16 hex
  // digits, so that every spelling of one folder gives one key.
  std::error_code ignored;
  std::string data =
      std::filesystem::weakly_canonical(std::filesystem::absolute(sys::DataFolder(), ignored), ignored)
          .lexically_normal()
          .string();
  while (data.size() > 1 && data.back() == '/') data.pop_back();
  std::uint64_t key = 14695981039346656037ull;
  for (const char c : data) {
    // The cast keeps bytes above 127 from being sign-extended, which would flip the upper bits of
    // the key.
    key ^= static_cast<unsigned char>(c);
    key *= 1099511628211ull;
  }
  std::string folder = sys::UserRuntimeFolder() + "/dde-";
  // Takes four bits at a time from the top, shift 60 down to 0, which gives 16 digits with leading
  // zeros kept.
  for (int shift = 60; shift >= 0; shift -= 4) folder.push_back(kHex[(key >> shift) & 15]);
  // Inside the private folder; only this user can have made it.
  ::mkdir(folder.c_str(), 0700);
  return folder + "/" + name + ".sock";
}

bool WaitForDdeActivity(std::int64_t milliseconds) {
  // Keeps the wait between 0 and one minute: 70000 becomes 60000, and a negative value becomes 0
  // where poll would wait without end.
  const int timeout = static_cast<int>(std::clamp<std::int64_t>(milliseconds, 0, 60000));
  // With no socket open this returns at once without sleeping, so a caller that loops on it needs
  // its own pause.
  if (!AnySocket()) return false;
  return PollSockets(timeout);
}

}  // namespace platform::net::dde
