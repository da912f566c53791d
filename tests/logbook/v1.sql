-- A logbook as the first build that kept one wrote it (schema version 1): two flights, their
-- journals and their expectations, passed or failed. `sqlite3 v1.sqlite < v1.sql` made
-- v1.sqlite, which the logbook suite opens (a copy of it) to check that a newer build reads it.
PRAGMA application_id = 1414682200;
CREATE TABLE flights (
  id INTEGER PRIMARY KEY,
  flown_at TEXT NOT NULL,
  scenario TEXT NOT NULL,
  end_tick INTEGER NOT NULL,
  passed INTEGER NOT NULL,
  failed INTEGER NOT NULL);
CREATE TABLE journal (
  flight INTEGER NOT NULL, seq INTEGER NOT NULL, tick INTEGER NOT NULL, kind TEXT NOT NULL,
  actor TEXT NOT NULL, name TEXT NOT NULL, text TEXT NOT NULL,
  a INTEGER NOT NULL, b INTEGER NOT NULL, c INTEGER NOT NULL, real REAL NOT NULL,
  PRIMARY KEY (flight, seq)) WITHOUT ROWID;
CREATE TABLE expectations (
  flight INTEGER NOT NULL, seq INTEGER NOT NULL, line TEXT NOT NULL, what TEXT NOT NULL,
  passed INTEGER NOT NULL, tick INTEGER NOT NULL, why TEXT NOT NULL,
  PRIMARY KEY (flight, seq)) WITHOUT ROWID;

INSERT INTO flights VALUES (1, '2026-11-02T09:14:03Z', 'builtin.scn', 3600, 1, 1);
INSERT INTO journal VALUES
  (1, 0, 0, 'note', 'captain', 'note', 'At the gate: the aircraft is parked, brakes set', 0, 0, 0, 0),
  (1, 1, 0, 'token', 'host', '', '', 323, 0, 0, 1),
  (1, 2, 90, 'click', 'captain', 'deckbar', 'spot 3', 41, 12, 536870912, 0),
  (1, 3, 91, 'crew', 'deckbar', 'checklist', '', 1000, 0, 0, 0),
  (1, 4, 127, 'key_event', 'captain', '', '', 66321, 0, 0, 0),
  (1, 5, 128, 'sound', 'deckbar', 'pf1', 'sound\tarvox\747\pf\1.wav', 0, 0, 0, 0),
  (1, 6, 2000, 'key_event', 'groundops', '', '', 66483, 0, 0, 0);
INSERT INTO expectations VALUES
  (1, 0, 'builtin.scn:96', 'expect crew checklist = 1000 within 1s', 1, 91, ''),
  (1, 1, 'builtin.scn:99', 'expect sound "pf\2.wav" within 1s', 0, 200, 'it did not happen');

INSERT INTO flights VALUES (2, '2026-11-03T18:40:51Z', 'tests/scenarios/before_start.scn', 540, 1, 0);
INSERT INTO journal VALUES
  (2, 0, 18, 'window_open', 'captain', 'Tarvox Takeoff Card', '', 34000, 0, 0, 0),
  (2, 1, 36, 'sound', 'deckbar', 'bs1', 'sound\tarvox\747\bs\1.wav', 0, 0, 0, 0);
INSERT INTO expectations VALUES
  (2, 0, 'before_start.scn:12', 'expect sound "bs\1.wav" within 1s', 1, 36, '');

PRAGMA user_version = 1;
