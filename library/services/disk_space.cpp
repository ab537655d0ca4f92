// SPDX-License-Identifier: MIT
// Free and total space of the default drive, from DOS, in globals.
#include "library/services/services.h"

uint16_t DiskSectorsPerCluster;
uint16_t DiskBytesPerSector;
uint16_t DiskFreeClusters;
uint16_t DiskTotalClusters;
uint32_t DiskBytesPerCluster;
uint32_t DiskFreeBytes;
uint32_t DiskTotalBytes;
double DiskFreePercent;

void GetDiskSpace() {
    ServiceRegs.AX = 0x3600;
    SetLowByte(ServiceRegs.DX, 0);
    CallService(0x21);
    const uint16_t sectors = ServiceRegs.AX;
    const uint16_t freeClusters = ServiceRegs.BX;
    const uint16_t sectorBytes = ServiceRegs.CX;
    const uint16_t totalClusters = ServiceRegs.DX;
    RestoreRegSegs();
    if (sectors == 0xFFFF) {  // invalid drive: an empty disk, nothing derived from the answer
        DiskSectorsPerCluster = DiskBytesPerSector = DiskFreeClusters = DiskTotalClusters = 0;
        DiskBytesPerCluster = DiskFreeBytes = DiskTotalBytes = 0;
        DiskFreePercent = 0.0;
        return;
    }
    DiskSectorsPerCluster = sectors;
    DiskBytesPerSector = sectorBytes;
    DiskFreeClusters = freeClusters;
    DiskTotalClusters = totalClusters;
    DiskBytesPerCluster = static_cast<uint32_t>(sectors) * sectorBytes;
    DiskFreeBytes = DiskBytesPerCluster * freeClusters;
    DiskTotalBytes = DiskBytesPerCluster * totalClusters;
    // No clusters at all: 0 per cent, rather than a division by zero.
    DiskFreePercent = totalClusters == 0 ? 0.0 : static_cast<double>(freeClusters) * 100.0 / totalClusters;
}
