// SPDX-License-Identifier: MIT
// Host errors that are no answer DOS could give: the disk, the network or the
// machine failing, or a host limit reached (EIO, EMFILE, ENOMEM, ESTALE...).
// The drive hands each one it meets to the handler that the DOS services set,
// which ends the program as DOS ends it on a critical error.
#pragma once

namespace drive {

bool IsHostFault(int error);

// The handler of host faults (it does not return); none: faults pass as failures.
void SetFaultHandler(void (*handler)(int error));

// Hands `error` to the handler when it is a host fault.
void CheckFault(int error);

}  // namespace drive
