// SPDX-License-Identifier: MIT
// Runs of 40h writes gathered for the host. GatherWrite takes the bytes of a 40h
// when it can answer for all of them, else false: the call writes through.
// SettleWrites hands what is gathered to the host; TakeLostWrite tells once that
// the host did not take all of a handle's gathered bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/pc.h"

namespace files {

bool GatherWrite(uint16_t handle, int fd, const CallBuffers& buffers, const CpuRegs& regs, std::size_t count);
void SettleWrites();
// `error`, when given, receives the host's errno of the lost bytes (0: cut short).
bool TakeLostWrite(uint16_t handle, int* error = nullptr);
void HandOverAtSignal();   // async-signal-safe

// Before every DOS call: any call but a 40h that extends the gathered run hands it over.
void BeforeDosCall(const CpuRegs& regs);

}  // namespace files
