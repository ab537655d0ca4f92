// SPDX-License-Identifier: MIT
#include "platform/drive/host_fault.h"

#include <cerrno>

namespace drive {
namespace {

// Tests an errno value against a fixed list of host failures and passes a match to the single
// handler kept here, null until one is set.
void (*gHandler)(int) = nullptr;

}  // namespace

// Anything unlisted, such as ENOENT, EACCES or 0, is no fault.
bool IsHostFault(int error) {
    switch (error) {
    case EIO:
    case EMFILE:
    case ENFILE:
    case ENOMEM:
    case ENOBUFS:
    case ESTALE:
    case ENOTCONN:
    case ETIMEDOUT:
    case EUCLEAN:
    case EBADMSG:
    case EREMOTEIO:
    case ENOLINK:
    case ECOMM:
    case EPROTO:
    case ECONNRESET:
    case ECONNABORTED:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETDOWN:
    case ENETUNREACH:
    case ENETRESET:
        return true;
    default:
        return false;
    }
}

// Replaces the earlier handler; handlers do not chain.
void SetFaultHandler(void (*handler)(int error)) { gHandler = handler; }

void CheckFault(int error) {
    // Without a handler even EIO just returns to the caller.
    if (gHandler != nullptr && IsHostFault(error)) gHandler(error);
}

}  // namespace drive
