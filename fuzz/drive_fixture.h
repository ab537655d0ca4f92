// SPDX-License-Identifier: MIT
// The drive paths harness's fixture: a drive root full of links inside and
// outside it (chained, looping, dangling, through /proc), a folder outside it and
// the folder that holds both, with a record of the outside's state to compare with.
#pragma once

#include <string>
#include <vector>

namespace fuzz {

class DriveFixture {
public:
    DriveFixture();
    ~DriveFixture();
    DriveFixture(const DriveFixture&) = delete;
    DriveFixture& operator=(const DriveFixture&) = delete;

    const std::string& root() const { return root_; }
    // The names of the drive's entries and links, for building paths.
    static const std::vector<std::string>& Names();
    // Every name outside the drive holds this byte, which no name inside ever does.
    static constexpr char OutsideMark = '~';

    // Makes the drive root as new (after an input changed it).
    void RebuildRoot();
    // The outside is as it was made: nothing created, removed, renamed or written there.
    bool OutsideUnchanged(std::string& what) const;
    // Every descriptor the process opened since the fixture was made lies inside the drive root.
    bool OpenOnlyInside(std::string& what) const;

private:
    std::string base_;      // holds the drive root and the outside
    std::string root_;
    std::string outside_;
    std::vector<std::string> watched_;   // outside paths and their state as made
    std::vector<std::string> states_;
    std::vector<int> fdsAtStart_;
    std::string State(const std::string& path) const;
};

}  // namespace fuzz
