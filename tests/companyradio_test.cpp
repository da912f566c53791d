// The company radio through the real companyradio.gau: one call to operations per load.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/harness.h"

namespace {

using host::Kind;

constexpr const char *kRadio = "companyradio";
constexpr int kWindow = 51000;
// Since the close box takes index 0, request item `n` is spot `n + 1`.
constexpr int kClose = 0;  // spot index; the request buttons follow as items 0 to 7
// Element that stays hidden; the tests check its record and that it is not shown.
constexpr int kHiddenLogic = 2;

std::string voice(const std::string &rel) { return "sound\\tarvox\\747\\" + rel; }
using testing_support::joined;

// There is no SetUp here: a test calls `open` with its own call sign. It then presses a request
// and reads the group "op" from the journal.
class CompanyRadio : public ::testing::Test {
 protected:
  host::Host h{testing_support::options()};
  // The call sign is set before the load, so the radio finds it there from its first cycle.
  void open(int callsign) {
    h.set_crew("callsign", callsign);
    h.load(kRadio);
    h.key_event(0x103CB, kWindow);
    h.run(2);
  }
  // Only presses; the request counts without a release.
  void request(int item) { ASSERT_TRUE(h.press_spot(kRadio, 1 + item)); }
  // Keeps the radio's own group plays, so other voices do not count as calls.
  std::vector<host::Entry> plays() {
    return h.journal().where([](const host::Entry &e) {
      return e.kind == Kind::GroupPlay && e.actor == kRadio;
    });
  }
  // Files in the order they were added, which shows how far a held call has come even when nothing
  // was played.
  std::vector<std::string> added() {
    std::vector<std::string> out;
    for (const auto &e : h.journal().of(Kind::GroupAdd))
      if (e.actor == kRadio) {
        EXPECT_EQ(e.name, "op");
        out.push_back(e.text);
      }
    return out;
  }
};

TEST_F(CompanyRadio, RecordsAreThoseOfTheRadioPanel) {
  open(0);
  auto &g = h.gauge(kRadio);
  ASSERT_EQ(g.elements().size(), 3u);
  EXPECT_EQ(g.element(0)->resource_id, 4352);
  EXPECT_EQ(g.element(1)->resource_id, 4608);
  EXPECT_EQ(g.element(1)->kind, 3);
  // Read as a string element to reach its font, box and colour, which the common record does not
  // give here.
  auto *logic = g.string(kHiddenLogic);
  EXPECT_EQ(logic->header.x, 101);
  EXPECT_EQ(logic->header.y, 84);
  EXPECT_EQ(logic->box_w, 121);
  EXPECT_EQ(logic->box_h, 10);
  EXPECT_STREQ(logic->font, "Courier New");
  EXPECT_EQ(logic->weight, 100);
  EXPECT_EQ(logic->colour, 0xFFFFFFu);
  EXPECT_TRUE(g.hidden(kHiddenLogic));

  // The first row is the close box, then come items 0 to 7 in order.
  const int boxes[9][4] = {{182, 4, 21, 14},  {17, 25, 22, 22}, {49, 23, 30, 24},
                           {90, 25, 27, 23},  {13, 55, 30, 21}, {52, 56, 28, 21},
                           {142, 23, 22, 25}, {180, 24, 22, 24}, {143, 56, 22, 21}};
  auto spots = g.spots();
  ASSERT_EQ(spots.size(), 9u);
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(spots[i]->x, boxes[i][0]);
    EXPECT_EQ(spots[i]->y, boxes[i][1]);
    EXPECT_EQ(spots[i]->w, boxes[i][2]);
    EXPECT_EQ(spots[i]->h, boxes[i][3]);
    EXPECT_EQ(spots[i]->mask, 0x20000000u);
  }
}

TEST_F(CompanyRadio, CloseBoxClosesItsWindow) {
  open(0);
  h.press_spot(kRadio, kClose);
  auto keys = h.journal().key_events(kRadio);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0], std::make_pair(0x103CCu, kWindow));
  EXPECT_TRUE(plays().empty()) << "closing is not a request";
}

// Both file names are relative to the folder that `voice` puts in front.
struct CallCase {
  int item;
  int callsign;
  const char *callsign_file;
  const char *item_file;
};

class CompanyRadioCall : public CompanyRadio, public ::testing::WithParamInterface<CallCase> {};

// Every button at both ends of the call sign range and in between.
TEST_P(CompanyRadioCall, PlaysOperationsOurCallsignAndTheRequestAsOneGroup) {
  const CallCase &c = GetParam();
  open(c.callsign);
  request(c.item);
  // Taken before the clock moves, to tie the call to the cycle right after the press. The two
  // further cycles would reveal a second call.
  int64_t pressed = h.tick();
  h.run(3);
  auto p = plays();
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].name, "op");
  EXPECT_EQ(p[0].tick, pressed + 1) << "assembled and started on the next tick";
  std::vector<std::string> files = {voice("ops\\ops.wav"), voice(c.callsign_file),
                                    voice(c.item_file)};
  // The play entry and the single additions must tell the same story: three files in the order
  // operations, call sign, request.
  EXPECT_EQ(p[0].text, joined(files));
  EXPECT_EQ(added(), files);
}

// The call sign number gets an "a" and the item number is used as it is: item 2 with call sign 25
// gives ops.wav, 25a.wav, 2.wav. Call signs 0 and 25 are the ends of the known range.
INSTANTIATE_TEST_SUITE_P(
    Requests, CompanyRadioCall,
    ::testing::Values(CallCase{0, 0, "catc\\0a.wav", "ops\\0.wav"},     // CRW MLS
                      CallCase{1, 5, "catc\\5a.wav", "ops\\1.wav"},     // CUPS
                      CallCase{2, 25, "catc\\25a.wav", "ops\\2.wav"},   // PILL
                      CallCase{3, 1, "catc\\1a.wav", "ops\\3.wav"},     // MLS
                      CallCase{4, 24, "catc\\24a.wav", "ops\\4.wav"},   // BLKTS
                      CallCase{5, 12, "catc\\12a.wav", "ops\\5.wav"},   // SEAT BTM
                      CallCase{6, 9, "catc\\9a.wav", "ops\\6.wav"},     // SEAT BACK
                      CallCase{7, 25, "catc\\25a.wav", "ops\\7.wav"}),  // IFE
    [](const ::testing::TestParamInfo<CallCase> &i) {
      // The names are built from both numbers because call sign 25 occurs twice.
      return "item" + std::to_string(i.param.item) + "_callsign" +
             std::to_string(i.param.callsign);
    });

TEST_F(CompanyRadio, OneCallPerLoadAndTheGroupIsKept) {
  open(5);
  request(1);
  h.run(2);
  request(7);  // a later request changes the item and calls nobody
  h.run(20);
  request(0);
  h.run(20);
  // Two more requests and 40 cycles have left the count at one call of three files, and the group
  // is not deleted after it.
  ASSERT_EQ(plays().size(), 1u);
  EXPECT_EQ(added().size(), 3u);
  EXPECT_TRUE(h.journal().of(Kind::GroupDelete).empty());

  // A gauge killed and started again keeps its state: still no second call.
  h.restart(kRadio);
  h.run(2);
  request(3);
  h.run(5);
  EXPECT_EQ(plays().size(), 1u);
}

TEST_F(CompanyRadio, TheCallDoesNotWaitForOtherVoices) {
  open(5);
  h.sounds().play(voice("misc\\long.wav"), "", 0);
  // Without a voice still sounding, the test would say nothing about waiting.
  ASSERT_NE(h.sounds().status(), 0);
  request(2);
  int64_t pressed = h.tick();
  h.run(1);
  auto p = plays();
  ASSERT_EQ(p.size(), 1u);
  // The call starts one cycle after the press, just as it does in silence.
  EXPECT_EQ(p[0].tick, pressed + 1);
}

class CompanyRadioUnknownCallsign : public CompanyRadio,
                                    public ::testing::WithParamInterface<int> {};

// An unknown call sign holds the call after the operations file: nothing is played until the
// call sign becomes one of ours, and the request of that moment is the one called.
TEST_P(CompanyRadioUnknownCallsign, HoldsTheCallUntilTheCallsignIsKnown) {
  open(GetParam());
  request(4);
  // A long wait shows that the hold has no timeout, at least within 100 cycles, and that ops.wav
  // is added once rather than on each cycle.
  h.run(100);
  EXPECT_TRUE(plays().empty());
  EXPECT_EQ(added(), std::vector<std::string>{voice("ops\\ops.wav")});

  // This replaces item 4 while the call is held. The item is read only when its file is added, so
  // the group ends with 6.wav.
  request(6);
  h.set_crew("callsign", 3);
  // One cycle is enough to add the two files still lacking and play the group.
  h.run(1);
  auto p = plays();
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].text,
            joined({voice("ops\\ops.wav"), voice("catc\\3a.wav"), voice("ops\\6.wav")}));
}

// 26 is the first number above the range and -1 the first below it; the other two lie far out on
// either side.
INSTANTIATE_TEST_SUITE_P(OutOfRange, CompanyRadioUnknownCallsign,
                         ::testing::Values(26, -1, 1000, INT32_MIN));

TEST_F(CompanyRadio, NothingIsCalledWithoutARequest) {
  // A known call sign, so the lack of a request is the only thing that keeps the radio silent.
  open(5);
  h.run(200);
  EXPECT_TRUE(h.journal().of(Kind::GroupAdd).empty());
  EXPECT_TRUE(h.journal().of(Kind::GroupPlay).empty());
  EXPECT_TRUE(h.gauge(kRadio).hidden(kHiddenLogic));
}

TEST_F(CompanyRadio, OverlayFollowsThePanelLights) {
  open(0);
  // Only 1 lights the overlay; 2 counts as off just like 0.
  for (int lights : {1, 0, 2, 1}) {
    h.set_crew("lightson", lights);
    h.run(1);
    EXPECT_EQ(h.gauge(kRadio).hidden(1), lights != 1) << lights;
    EXPECT_EQ(h.gauge(kRadio).lit(1), lights == 1) << lights;
  }
}

}  // namespace
