// SPDX-License-Identifier: MIT
// Keyboard input through DOS functions 06h and 08h on a scripted keyboard.
#include <gtest/gtest.h>

#include "platform/headless/dos_calls.h"
#include "platform/headless/headless.h"

using namespace headless;

namespace {

// Feeds scripted keys to the machine and checks what two DOS input functions make of them.
// Function 08h, called through KeyInput, waits for a key, while 06h with DL = 0xFF polls and
// reports through the zero flag whether it got one. Keys are put in the setup before Boot or
// pushed afterwards. Calls that may not come back run inside headless::Run, whose outcome tells a
// normal return from a program end or a wait for keys that cannot come.
uint8_t KeyInput() { return LowByte(Dos({.AX = 0x0800}).AX); }

TEST(CoreKeyboard, KeyInputReadsOrdinaryAndExtendedKeys) {
    headless::Setup setup;
    setup.keys = {Char('a'), keys::F1, keys::Esc, keys::Ctrl2, Char('z')};
    Boot(setup);
    std::vector<int> bytes;
    Outcome outcome = headless::Run([&] {
        // Five keys take seven reads, because F1 and Ctrl-2 each give a 0 and then a scan code.
        for (int i = 0; i < 7; ++i) bytes.push_back(KeyInput());
    });
    EXPECT_EQ(outcome.how, Outcome::Returned);
    // Ctrl-2 comes as 0 and scan code 3, which is not Ctrl-C.
    EXPECT_EQ(bytes, (std::vector<int>{'a', 0, 0x3B, 0x1B, 0, 0x03, 'z'}));
    EXPECT_EQ(KeysLeft(), 0u);
    EXPECT_EQ(ConsoleOutput(), "");  // no echo
}

TEST(CoreKeyboard, DirectInputDoesNotWaitAndGivesSecondByte) {
    headless::Setup setup;
    setup.keys = {keys::Up, Char('q')};
    Boot(setup);
    CpuRegs r = Dos({.AX = 0x0600, .DX = 0x00FF});
    // AL = 0 alone is ambiguous: here it is the first half of an extended key, and with the zero
    // flag set it means no key. The flag has to be tested first.
    EXPECT_FALSE(Zero(r));
    EXPECT_EQ(LowByte(r.AX), 0);
    r = Dos({.AX = 0x0600, .DX = 0x00FF});
    EXPECT_FALSE(Zero(r));
    EXPECT_EQ(LowByte(r.AX), 0x48);
    r = Dos({.AX = 0x0600, .DX = 0x00FF});
    EXPECT_EQ(LowByte(r.AX), 'q');
    // AL goes in as 0xFF, so the 0 expected below must have been put there by the call.
    r = Dos({.AX = 0x06FF, .DX = 0x00FF});
    EXPECT_TRUE(Zero(r));
    EXPECT_EQ(LowByte(r.AX), 0);
}

TEST(CoreKeyboard, DirectInputWithOtherDlWritesCharacter) {
    Boot();
    CpuRegs r = Dos({.AX = 0x0600, .DX = 'K'});
    EXPECT_EQ(ConsoleOutput(), "K");
    EXPECT_EQ(CellChar(1, 1), 'K');
    EXPECT_EQ(LowByte(r.AX), 'K');
}

TEST(CoreKeyboard, CtrlCAtKeyInputEndsProgramButDirectInputReturnsIt) {
    headless::Setup setup;
    setup.keys = {Char('x'), keys::CtrlC};
    Boot(setup);
    Outcome outcome = headless::Run([] {
        EXPECT_EQ(KeyInput(), 'x');
        KeyInput();
        // Reached only if the second KeyInput returns, which a program ended by Ctrl-C must not
        // do.
        ADD_FAILURE() << "Ctrl-C came back from function 08h";
    });
    EXPECT_EQ(outcome.how, Outcome::Ended);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(ConsoleOutput(), "^C\r\n");
    EXPECT_EQ(RowText(1, 1, 3), "^C ");
    EXPECT_EQ(CursorRow(), 2);

    // The setup is reused with new keys; booting again also clears the console output, so the
    // empty string expected below belongs to this half.
    setup.keys = {keys::CtrlC};
    Boot(setup);
    CpuRegs r = Dos({.AX = 0x0600, .DX = 0x00FF});
    EXPECT_FALSE(Zero(r));
    EXPECT_EQ(LowByte(r.AX), 0x03);
    EXPECT_EQ(ConsoleOutput(), "");
}

TEST(CoreKeyboard, KeyInputOnEmptyScriptStarves) {
    headless::Setup setup;
    setup.keys = {Char('1')};
    Boot(setup);
    Outcome outcome = headless::Run([] {
        KeyInput();
        KeyInput();
    });
    EXPECT_EQ(outcome.how, Outcome::Starved);
    EXPECT_NE(outcome.waitedIn.find("08h"), std::string::npos) << outcome.waitedIn;
    // RunToEnd folds the outcome into one number: -2 for starved, -1 for a plain return, otherwise
    // the exit code.
    EXPECT_EQ(RunToEnd([] { KeyInput(); }), -2);
}

TEST(CoreKeyboard, EndlessDirectInputPollingStarves) {
    headless::Setup setup;
    setup.keys = {Char('1'), Char('2')};
    Boot(setup);
    int keysSeen = 0;
    Outcome outcome = headless::Run([&] {
        // The loop has no exit of its own; it ends because Run stops a program that keeps polling
        // an empty keyboard. The counter lives outside the lambda and so survives that.
        for (;;) {
            if (!Zero(Dos({.AX = 0x0600, .DX = 0x00FF}))) ++keysSeen;
        }
    });
    EXPECT_EQ(outcome.how, Outcome::Starved);
    EXPECT_NE(outcome.waitedIn.find("06h"), std::string::npos) << outcome.waitedIn;
    EXPECT_EQ(keysSeen, 2);
}

TEST(CoreKeyboard, KeysPushedLaterAreQueuedAfterScript) {
    headless::Setup setup;
    setup.keys = {Char('a')};
    Boot(setup);
    PushKeys({keys::Enter});
    TypeText("b!");
    EXPECT_EQ(KeysLeft(), 4u);
    EXPECT_EQ(KeyInput(), 'a');
    EXPECT_EQ(KeyInput(), 0x0D);
    EXPECT_EQ(KeyInput(), 'b');
    EXPECT_EQ(KeyInput(), '!');
}

TEST(CoreKeyboard, ProgramEndHandsBackExitCode) {
    Boot();
    Outcome outcome = headless::Run([] { Dos({.AX = 0x4C07}); });
    EXPECT_EQ(outcome.how, Outcome::Ended);
    EXPECT_EQ(outcome.exitCode, 7);
    EXPECT_EQ(RunToEnd([] { Dos({.AX = 0x4C01}); }), 1);
    EXPECT_EQ(RunToEnd([] {}), -1);
}

}  // namespace
