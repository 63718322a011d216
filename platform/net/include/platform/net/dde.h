// Dynamic Data Exchange for the host thread, in the shape of the Windows DDE management library:
// instances, string handles, conversations by service and topic, requests, advise links, data
// handles, a call-back per instance, and the DMLERR codes.
//
// Servers register service names (`DdeNameService`) and answer through their call-back:
// XTYP_CONNECT (accept a topic), XTYP_REQUEST and XTYP_ADVREQ (return a data handle),
// XTYP_ADVSTART (accept a link), XTYP_ADVSTOP and XTYP_DISCONNECT. `DdePostAdvise` sends a
// new value of an item to every client that holds a link on it; the client's call-back gets
// XTYP_ADVDATA when its thread's message loop runs, and answers with DDE_FACK, DDE_FBUSY or 0.
//
// A client reaches a server of the same process directly, and a server of another process
// through a Unix domain socket that each registered service listens on, in the user's private
// runtime folder (kept short, so that a deep data folder does not pass the socket address's
// 108 bytes): <runtime folder>/dde-<data folder key>/<service>.sock, one folder for each data
// folder so that programs with separate state stay apart, the service's name in lower case with
// every byte other than a letter or digit written as %XX. Sockets are made with mode 0600, and
// both sides check the user of the peer on every connection: one of another user is refused.
// A conversation holds one advise link per item; a repeated XTYP_ADVSTART replaces it. Socket traffic is read
// whenever the message loop runs (a short thread timer) and while a client waits for its reply;
// `WaitForDdeActivity` lets a program that only serves block until a socket has something.
//
// Everything belongs to the calling thread. Handles are 32-bit numbers, 0 meaning none.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform::net::dde {

using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using HSZ = std::uint32_t;
using HCONV = std::uint32_t;
using HDDEDATA = std::uint32_t;

// Call-back: transaction type, format, conversation, two string handles, data handle and two
// data words. Its answer is a data handle (XTYP_REQUEST, XTYP_ADVREQ), TRUE/FALSE (XTYP_CONNECT,
// XTYP_ADVSTART) or acknowledgement flags in the low 16 bits (XTYP_ADVDATA).
using DdeCallback = std::function<HDDEDATA(UINT type, UINT format, HCONV conversation, HSZ hsz1, HSZ hsz2,
                                           HDDEDATA data, std::uintptr_t data1, std::uintptr_t data2)>;

inline constexpr UINT CF_TEXT = 1;
inline constexpr int CP_WINANSI = 1004;

inline constexpr UINT XTYP_ADVSTART = 0x1030;
inline constexpr UINT XTYP_CONNECT = 0x1062;
inline constexpr UINT XTYP_ADVREQ = 0x2022;
inline constexpr UINT XTYP_REQUEST = 0x20B0;
inline constexpr UINT XTYP_ADVDATA = 0x4010;
inline constexpr UINT XTYP_ADVSTOP = 0x8040;
inline constexpr UINT XTYP_DISCONNECT = 0x80C2;

inline constexpr DWORD DDE_FACK = 0x8000;
inline constexpr DWORD DDE_FBUSY = 0x4000;
inline constexpr DWORD DDE_FNOTPROCESSED = 0;

inline constexpr DWORD APPCMD_CLIENTONLY = 0x00000010;
inline constexpr DWORD MF_SENDMSGS = 0x02000000;
inline constexpr DWORD MF_POSTMSGS = 0x04000000;

inline constexpr UINT DNS_REGISTER = 1;
inline constexpr UINT DNS_UNREGISTER = 2;

inline constexpr UINT DMLERR_NO_ERROR = 0;
inline constexpr UINT DMLERR_ADVACKTIMEOUT = 0x4000;
inline constexpr UINT DMLERR_BUSY = 0x4001;
inline constexpr UINT DMLERR_DATAACKTIMEOUT = 0x4002;
inline constexpr UINT DMLERR_NOT_INITIALIZED = 0x4003;
inline constexpr UINT DMLERR_USAGE = 0x4004;
inline constexpr UINT DMLERR_EXECACKTIMEOUT = 0x4005;
inline constexpr UINT DMLERR_INVALIDPARAMETER = 0x4006;
inline constexpr UINT DMLERR_LOW_MEMORY = 0x4007;
inline constexpr UINT DMLERR_MEMORY_ERROR = 0x4008;
inline constexpr UINT DMLERR_NOTPROCESSED = 0x4009;
inline constexpr UINT DMLERR_NO_CONV_ESTABLISHED = 0x400A;
inline constexpr UINT DMLERR_POKEACKTIMEOUT = 0x400B;
inline constexpr UINT DMLERR_POSTMSG_FAILED = 0x400C;
inline constexpr UINT DMLERR_REENTRANCY = 0x400D;
inline constexpr UINT DMLERR_SERVER_DIED = 0x400E;
inline constexpr UINT DMLERR_SYS_ERROR = 0x400F;
inline constexpr UINT DMLERR_UNADVACKTIMEOUT = 0x4010;
inline constexpr UINT DMLERR_UNFOUND_QUEUE_ID = 0x4011;

struct CONVCONTEXT {
  UINT cb = 36;
  UINT wFlags = 0;
  UINT wCountryID = 0;
  int iCodePage = CP_WINANSI;
  DWORD dwLangID = 0;
  DWORD dwSecurity = 0;
};

// With *idInst 0: a new instance, its identifier stored in *idInst. With the identifier of a
// running instance: that instance gets the new call-back and flags, and keeps its
// conversations. DMLERR_INVALIDPARAMETER for an empty call-back or an unknown identifier.
UINT DdeInitialize(DWORD* idInst, DdeCallback callback, DWORD afCmd, DWORD ulRes);
// Ends the instance: its conversations end (their partners get XTYP_DISCONNECT), its services
// are withdrawn, its string and data handles are freed. False for an unknown identifier.
bool DdeUninitialize(DWORD idInst);
// The last error of the instance, which it then forgets; DMLERR_NOT_INITIALIZED for an
// identifier that is no instance.
UINT DdeGetLastError(DWORD idInst);

// String handles compare without regard to letter case. Creating the same text again adds a
// use of the same handle; each use is freed once.
HSZ DdeCreateStringHandle(DWORD idInst, const std::string& text, int codePage);
bool DdeFreeStringHandle(DWORD idInst, HSZ hsz);
std::string DdeQueryString(DWORD idInst, HSZ hsz);

// Registers (DNS_REGISTER) or withdraws (DNS_UNREGISTER) a service of a server instance and its
// local socket. 0 on failure: DMLERR_USAGE for a client-only instance, DMLERR_SYS_ERROR when
// the socket cannot be made or another process serves the name already.
HDDEDATA DdeNameService(DWORD idInst, HSZ service, HSZ reserved, UINT afCmd);
// Sends the current value of `item` on `topic` to each client that holds a link on it.
bool DdePostAdvise(DWORD idInst, HSZ topic, HSZ item);

// Opens a conversation with the first server of `service` that accepts `topic`: one of this
// process, else the one behind the service's local socket. 0 and DMLERR_NO_CONV_ESTABLISHED
// when none does.
HCONV DdeConnect(DWORD idInst, HSZ service, HSZ topic, const CONVCONTEXT* context);
bool DdeDisconnect(HCONV conversation);

// XTYP_REQUEST: the value as a data handle the caller frees, or 0. XTYP_ADVSTART and
// XTYP_ADVSTOP: non-zero when the server agreed. *result (optional) gets the flags of the
// answer. Waits at most `timeout` milliseconds for a server in another process
// (DMLERR_DATAACKTIMEOUT, DMLERR_ADVACKTIMEOUT, DMLERR_UNADVACKTIMEOUT). Other types, or data
// to send, are not supported: DMLERR_NOTPROCESSED.
HDDEDATA DdeClientTransaction(const std::uint8_t* data, DWORD length, HCONV conversation, HSZ item,
                              UINT format, UINT type, DWORD timeout, DWORD* result);

// A data handle holding a copy of `length` bytes of `source` from `offset`.
HDDEDATA DdeCreateDataHandle(DWORD idInst, const std::uint8_t* source, DWORD length, DWORD offset, HSZ item,
                             UINT format, UINT flags);
// With no buffer: the size of the data. Else copies up to `length` bytes from `offset` and
// returns how many it copied. 0 for a handle that is not one.
DWORD DdeGetData(HDDEDATA data, std::uint8_t* buffer, DWORD length, DWORD offset);
bool DdeFreeDataHandle(HDDEDATA data);

// The local socket path of a service (see above). Raises error 75 when the runtime folder is
// refused (see platform::system::UserRuntimeFolder).
std::string LocalServicePath(const std::string& service);

// Blocks up to `milliseconds` until a local socket of this thread has something, reads it and
// queues what it brought; the call-backs run with the next `DoEvents`. True when anything was
// read.
bool WaitForDdeActivity(std::int64_t milliseconds);

}  // namespace platform::net::dde
