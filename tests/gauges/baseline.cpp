// The cheapest gauge the frame makes: a background, the sound library bound and looked up
// again every cycle, a few tokens refreshed and nothing else. The speed budget measures every
// plug-in's update cycle against this one's.
#include "frame/module.h"

namespace {

frame::CrewVar lightson = frame::crew_var("lightson");
frame::CrewVar *const kCrew[] = {&lightson};

// The tokens most crew panels read: the dial, the call switch, on the ground, heading and the
// clock.
frame::Token dial = frame::token(615);
frame::Token call = frame::token(881);
frame::Token ground = frame::token(60);
frame::Token heading = frame::token(81);
frame::Token hour = frame::token(3);
frame::Token seconds = frame::token(5);
frame::Token day = frame::token(557);
frame::Token *const kTokens[] = {&dial, &call, &ground, &heading, &hour, &seconds, &day};

const frame::ElementSpec kChain[] = {frame::background(0x1100)};

const frame::Plugin kPlugin = {
    "baseline", kChain, frame::count(kChain), nullptr, 0,
    kCrew,      frame::count(kCrew), kTokens, frame::count(kTokens), nullptr,
    nullptr,    nullptr, nullptr,
};

}  // namespace

TARVOX_PLUGIN(kPlugin)
