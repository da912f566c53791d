// The captain's spoken commands: what may be said, and the click or dial step each one is.
// Every command is exactly an input the panels already take: a left click on a spot of a
// plug-in's panel (as a scenario's `click PANEL SPOT`), or one step up of the command dial.
#pragma once

#include <string>
#include <vector>

namespace speech {

struct SpokenCommand {
  const char *words;  // as said, lower case ("gear down")
  const char *panel;  // plug-in whose spot is clicked; "" for the dial
  const char *spot;   // the spot's label (sim/spot_labels.cpp)
};

// Every command, each way of saying it a row of its own.
const std::vector<SpokenCommand> &spoken_commands();
// The command a heard word sequence is, or null (nothing heard, filler words, anything else).
// One filler word before or after the command is let pass.
const SpokenCommand *command_for(const std::string &heard);
// The command among any number of filler words before and after it ("the a gear down that"),
// or null. Whether the fillers are the speaker's words is for the audio to say.
const SpokenCommand *command_among_fillers(const std::string &heard);
// The recogniser's grammar (JSGF): every command, or else a loop of filler words that stands
// for anything outside the commands, so that other speech is heard as fillers and refused.
// `fillers` is how many filler words the loop has (fewer: a command is heard more readily, and
// so is speech that is none).
// The ear's other settings ride along: the recogniser's word insertion and grammar weight, and
// how much loud speech beside the command's own words refuses it (0: none is looked for).
struct GrammarTuning {
  size_t fillers = 13;
  double word_penalty = 0.1;   // the recogniser's word insertion probability (lower: fewer words)
  double language_weight = 8;  // the grammar's weight against the sounds (higher: fewer words)
  int beside_ms = 100;         // speech beside the command longer than this: not a command
  // Each filler word's weight in the grammar, against a command's words at 1 (higher: speech
  // that is no command is the more readily heard as fillers).
  double filler_weight = 3;
  // With a filler word let pass before or after the command, the speech beside the command must
  // be no longer than this: a breath or the key's click is quiet, a word of a sentence is not.
  int beside_filler_ms = 40;
  // The grammar also holds phrases next to the commands (their other way, other checklists, the
  // radio's words), heard and refused, so that they are not heard as the nearest command.
  bool neighbours = true;
  // Speech beside the command is counted above the noise around it, and fillers in any number
  // are let pass where they stand no higher than that noise (false: against the command's own
  // level only, one filler at most).
  bool noise_floor = true;
  // Audio with nothing above 4 kHz (a headset or phone line at 8 kHz) is heard on a grammar
  // whose filler words weigh this much instead (0: the same grammar): without its upper band
  // the model's sounds fit a command's words worse, and the fillers win more often.
  double narrowband_filler_weight = 0;
  // ... and is given an upper band again, its own band mirrored above 4 kHz at this gain (0: none).
  double narrowband_fold = 0.6;
  // Quiet audio is raised until its loud samples reach this part of full scale (0: as it comes).
  double level_peak = 0.4;
  // speexdsp's noise suppressor over the audio first, where the build has it.
  bool denoise = false;
  // The grammar's words also as speakers who drop their r's say them ("start" as "staht").
  bool non_rhotic = true;
  // A command that has an opposite ("gear down", "gear up") is taken only where its words fit the
  // audio better than the opposite's by this much a frame of the words the two do not share (the
  // library's log units; 0: not checked).
  double opposite_margin = 5;
  // A short utterance heard as no command is heard again with a steady hiss this many dB under
  // the speech, where its quiet is quieter than that (a synthetic voice, a microphone with a noise
  // gate: digital silence between the words), and taken if the command's words alone are heard
  // (0: no second hearing). The recogniser tracks noise and silence on the levels it hears, and
  // stretches of nothing throw it off.
  double comfort_db = 40;
  // A short utterance still heard as no command, from a voice pitched far above or below most
  // (its median pitch above `high_pitch_hz` or below `low_pitch_hz`), is heard once more with
  // the frequency scale warped by `warp` (or its inverse for a low voice), with the hiss where
  // it has one: a higher voice's formants lie higher too, a deeper one's lower. Taken, again, if
  // the command's words alone are heard (warp 0: no such hearing).
  double warp = 1.18;
  // "request" followed by any sounds at all (single sounds of the model, each weighing this much
  // against a command's word at 1) is a neighbour: a request for something the company is not
  // asked for finds its own path, not the nearest request's (0: none).
  double request_sounds = 0.01;
  double high_pitch_hz = 200, low_pitch_hz = 95;
};
std::string command_grammar(const GrammarTuning &tuning = {});
// The phrases a command must never be taken for, however alike they sound: the other way of a
// lever or a switch, the other order ("gear up" for "gear down"), as one JSGF alternation
// ("gear up | landing gear up"); "" for a command that has none.
std::string opposites_of(const std::string &command);
// A grammar of `phrases` (a JSGF alternation) alone, with one filler word at most before and
// after them, as the commands' grammar lets pass.
std::string phrase_grammar(const std::string &phrases, const GrammarTuning &tuning = {});
// Every word the grammar holds, once each.
std::vector<std::string> grammar_words(const GrammarTuning &tuning = {});
// What the timeline shows for it: `says "gear down"`, or `not understood` for null.
std::string said_text(const SpokenCommand *said);
// Pronunciations of the grammar's words that the general dictionary lacks ("preflight"; and the
// single sounds, where the tuning has them).
std::vector<std::pair<std::string, std::string>> extra_pronunciations(const GrammarTuning &tuning = {});
// The model's single sounds as words of their own ("sound_aa" is AA), for request_sounds.
std::vector<std::pair<std::string, std::string>> sound_words();

}  // namespace speech
