// SPDX-License-Identifier: MIT
// The test machine's DOS calls under the harnesses' own namespace.
#pragma once

#include "platform/headless/dos_calls.h"

namespace fuzz {

using headless::Carry;
using headless::Close;
using headless::Dos;
using headless::HostString;
using headless::PathCall;
using headless::Read;
using headless::Rename;
using headless::TransferArea;

}  // namespace fuzz
