// At the gate: the clean-up that starts once the aircraft has landed with the parking brake set,
// the shutdown checklist on the dial, and the overhead and crew panel sequences that end with
// the cabin's call.
#include <string>
#include <vector>

#include "tests/support/deckbar_bar.h"
#include "tests/support/transcript.h"

namespace deckbar_test {
namespace {

using Lines = std::vector<std::string>;

constexpr uint32_t kParkingBrake = 323;

class DeckbarShutdownTest : public Bar {
 protected:
  void SetUp() override {
    Bar::SetUp();
    host_->set_crew("mode", 4000);
    host_->set_token(60, 1);
    host_->set_token(kParkingBrake, 0);
    host_->run(1);
    host_->journal().clear();
  }
  int64_t mark() { return host().tick() + 1; }
  Lines since(int64_t from) { return testing_support::transcript(host().journal(), "deckbar", from); }
  // Landed and parked: the clean-up starts on the next tick, returned.
  int64_t park() {
    set("mode", 10000);
    host().set_token(kParkingBrake, 1);
    return mark();
  }
  // The shutdown checklist read item by item, `gap` ticks apart; returns the tick of command 10.
  int64_t checklist(int gap) {
    start_phase(kSH);
    const int64_t t = mark();
    for (double d : {10, 20, 30, 40, 50, 60, 70}) dial(d, gap);
    return t;
  }
};

Lines cleanup_start() {
  return {"+0 say shutdown\\apubus.wav",
          "+50 open 24",
          "+70 click left Overhead 127,576",
          "+85 click left Overhead 310,576",
          "+95 close 24",
          "+95 open 23500",
          "+110 click left Tarvox Overhead 112,994",
          "+130 click left Tarvox Overhead 217,994",
          "+150 click left Tarvox Overhead 318,994",
          "+170 click left Tarvox Overhead 417,994"};
}

// The anti-ice the first officer was ordered to switch on in flight is cleared; without any,
// the clean-up jumps past those clicks.
TEST_F(DeckbarShutdownTest, CleanUpToTheTick) {
  const struct {
    int32_t nai, wai;
    Lines rest;
  } cases[] = {
      {0, 0, {"+191 keys Tab+Ctrl+B", "+211 close 23500", "+231 say shutdown\\readyshutdown.wav"}},
      {1, 0,
       {"+191 click left Tarvox Overhead 556,1032", "+211 click left Tarvox Overhead 613,1011",
        "+231 click left Tarvox Overhead 666,1011", "+251 click left Tarvox Overhead 772,1032",
        "+291 keys Tab+Ctrl+B", "+311 close 23500", "+331 say shutdown\\readyshutdown.wav"}},
      {0, 1,
       {"+271 click left Tarvox Overhead 641,1059", "+291 keys Tab+Ctrl+B", "+311 close 23500",
        "+331 say shutdown\\readyshutdown.wav"}},
      {1, 1,
       {"+191 click left Tarvox Overhead 556,1032", "+211 click left Tarvox Overhead 613,1011",
        "+231 click left Tarvox Overhead 666,1011", "+251 click left Tarvox Overhead 772,1032",
        "+271 click left Tarvox Overhead 641,1059", "+291 keys Tab+Ctrl+B", "+311 close 23500",
        "+331 say shutdown\\readyshutdown.wav"}},
  };
  for (const auto &c : cases) {
    SetUp();
    SCOPED_TRACE(c.nai * 10 + c.wai);
    set("naiflight", c.nai);
    set("waiflight", c.wai);
    const int64_t t = park();
    host().run(600);
    Lines want = cleanup_start();
    want.insert(want.end(), c.rest.begin(), c.rest.end());
    EXPECT_EQ(since(t), want);
  }
}

TEST_F(DeckbarShutdownTest, CleanUpNeedsTheLandingAndTheBrake) {
  const struct {
    int32_t mode;
    double brake;
    bool starts;
  } cases[] = {{10000, 1, true}, {10000, 0, false}, {10000, -1, true}, {5000, 1, false},
               {50000, 1, false}, {0, 1, false}};
  for (const auto &c : cases) {
    SetUp();
    SCOPED_TRACE(c.mode);
    set("mode", c.mode);
    host().set_token(kParkingBrake, c.brake);
    host().run(3);
    EXPECT_EQ(sounds(), c.starts ? Lines{voice("shutdown\\apubus.wav")} : Lines{});
  }
}

// Engine anti-ice neither on nor off: the clean-up waits for good with the window open.
TEST_F(DeckbarShutdownTest, UnknownAntiIceHoldsTheCleanUp) {
  set("naiflight", 2);
  const int64_t t = park();
  host().run(2000);
  Lines want = cleanup_start();
  want.push_back("+620 keys Tab+Ctrl+B");  // the keystroke waits for no state
  EXPECT_EQ(since(t), want);
  EXPECT_TRUE(host().windows().is_open(23500));
}

// The checklist items on the dial; the first starts the overhead sequence, whose end starts the
// crew panels and the cabin's call; the last ends the flight.
TEST_F(DeckbarShutdownTest, ChecklistAndItsSequencesToTheTick) {
  host().set_token(kParkingBrake, 1);
  const int64_t t = checklist(60);  // commands at +0, +60, ... +360
  host().run(100);
  EXPECT_EQ(since(t),
            (Lines{"+0 say shutdown\\1.wav",
                   "+20 open 24",
                   "+40 click left Overhead 557,880",
                   "+50 click left Overhead 557,931",
                   "+60 say shutdown\\3.wav",
                   "+80 click left Overhead 692,880",
                   "+90 click left Overhead 692,931",
                   "+100 click left Overhead 886,880",
                   "+110 click left Overhead 886,931",
                   "+120 say shutdown\\4.wav",
                   "+120 keys Shift+Ctrl+A",
                   "+140 click left Overhead 1022,880",
                   "+150 click left Overhead 1022,931",
                   "+160 close 24",
                   "+165 open 23500",
                   "+180 say shutdown\\5.wav",
                   "+200 click left Tarvox Overhead 1514,731",
                   "+220 click left Tarvox Overhead 1137,1137",
                   "+240 keys Tab+Ctrl+F",
                   "+240 close 23500",
                   "+240 open 31500",
                   "+240 say shutdown\\6.wav",
                   "+260 click left Tarvox Radio Panel 216,529",
                   "+260 click left Tarvox Radio Panel 216,529",
                   "+280 close 31500",
                   "+300 say shutdown\\7.wav",
                   "+300 keys Shift+V",
                   "+310 say fa\\chime.wav",
                   "+330 open 46000",
                   "+330 keys Tab+Ctrl+F",
                   "+330 keys Tab+Ctrl+F",
                   "+360 say shutdown\\8.wav",
                   // The dial winds back from 70, one step every 4 ticks.
                   "+364 key 0x10312=0", "+368 key 0x10312=0", "+372 key 0x10312=0",
                   "+376 key 0x10312=0", "+380 key 0x10312=0", "+384 key 0x10312=0",
                   "+388 key 0x10312=0"}));
  EXPECT_EQ(crew("mode"), 50000);
  EXPECT_EQ(crew("checklist"), 0);
  EXPECT_EQ(crew("intercom"), 6);
  EXPECT_EQ(image(kSHLamp), 0);
  EXPECT_EQ(host().token(kDial), 0) << "the dial is wound back";
}

TEST_F(DeckbarShutdownTest, BrakeItemAndOrder) {
  host().set_token(kParkingBrake, 0);
  start_phase(kSH);
  dial(30, 10);
  EXPECT_TRUE(sounds().empty()) << "30 before 20 waits";
  dial(10, 2);
  dial(30, 10);
  dial(20, 2);
  EXPECT_EQ(sounds(), (Lines{voice("shutdown\\1.wav"), voice("shutdown\\3a.wav")}));
  set("mode", 0);
  host().journal().clear();
  dial(30, 10);
  EXPECT_TRUE(sounds().empty()) << "nothing while the crew is inactive";
}

// Landed again in the same load, a restart without unloading included: the clean-up and the
// checklist run again, the overhead sequence does not, so neither do the crew panels; the
// Tab+Ctrl+B keystroke is not typed again.
TEST_F(DeckbarShutdownTest, SecondLandingInTheSameLoad) {
  park();
  host().run(700);
  checklist(60);
  host().run(100);
  ASSERT_EQ(crew("mode"), 50000);
  host().restart("deckbar");
  host().run(1);
  host().journal().clear();
  const int64_t t = park();
  host().run(700);
  Lines cleanup = since(t);
  EXPECT_EQ(cleanup.front(), "+0 say shutdown\\apubus.wav");
  EXPECT_EQ(cleanup.back(), "+231 say shutdown\\readyshutdown.wav");
  for (const auto &l : cleanup) EXPECT_EQ(l.find("Tab+Ctrl+B"), std::string::npos) << l;
  const int64_t s = checklist(60);
  host().run(100);
  Lines said;
  for (const auto &l : since(s))
    if (l.find(" say ") != std::string::npos || l.find(" open ") != std::string::npos)
      said.push_back(l);
  EXPECT_EQ(said, (Lines{"+0 say shutdown\\1.wav", "+60 say shutdown\\3.wav",
                         "+120 say shutdown\\4.wav", "+180 say shutdown\\5.wav",
                         "+240 say shutdown\\6.wav", "+300 say shutdown\\7.wav",
                         "+360 say shutdown\\8.wav"}));
  EXPECT_EQ(crew("mode"), 50000);
}

// The hand-over: the landing checklist read, touchdown, the after-landing flow's `mode` 10000,
// the parking brake's clean-up, and the shutdown checklist to `mode` 50000.
TEST_F(DeckbarShutdownTest, FromTheLandingToTheEndOfTheFlight) {
  set("mode", 5000);
  set("da", -1000);
  host().set_token(60, 0);
  host().set_token(74, 3000);
  host().set_token(614, 900);
  host().run(1);
  start_phase(kLDG);
  for (double d : {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110}) dial(d, 100);
  ASSERT_EQ(sounds().back(), voice("ldg\\landing.wav"));
  host().set_token(74, 10);
  host().set_token(614, 0);
  host().set_token(60, 1);
  host().set_token(61, 20);
  host().run(1360);  // the flow, and the dial wound back from 110
  EXPECT_EQ(crew("mode"), 10000);
  EXPECT_EQ(crew("checklist"), 0);
  EXPECT_EQ(sounds().back(), voice("aldg\\2.wav"));
  const int64_t t = park();
  host().run(240);
  EXPECT_EQ(sounds().back(), voice("shutdown\\readyshutdown.wav"));
  EXPECT_EQ(since(t).front(), "+0 say shutdown\\apubus.wav");
  checklist(60);
  host().run(60);
  EXPECT_EQ(sounds().back(), voice("shutdown\\8.wav"));
  EXPECT_EQ(crew("mode"), 50000);
  EXPECT_EQ(crew("checklist"), 0);
  EXPECT_EQ(crew("intercom"), 6);
}

}  // namespace
}  // namespace deckbar_test
