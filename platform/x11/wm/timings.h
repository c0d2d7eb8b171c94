// How long the window-manager rules give the manager and the server, and
// how many times they try, each with its reason. The managers these were
// measured with are named in the README (Desktops); a value changed here
// changes what the rules' unit cases expect, which are written from these
// names.
#pragma once

#include <cstdint>

namespace abc::x11::wm {

// The server's time (ServerTime) -------------------------------------------

// The longest wait for the server to report the time of a property change
// the program made: long enough for a busy server, short enough that a
// server that has stopped answering costs the loop no more than a moment.
// A probe that was not answered is remembered, so that the loop waits so
// long at most once until the server is heard from again.
constexpr int kServerTimeDeadlineMs = 200;

// Places (Placement) ----------------------------------------------------------

// A map request that has not been answered by then is made again, for the
// rules' windows and the error box alike. A manager that is starting up can
// sit on a request that reached it while it took over the screen until some
// other event reaches it (openbox 3.6 keeps such a request in a queue of its
// own and looks at it only when its connection next has something to read);
// a second request is that event. A request a manager is merely slow with
// does no harm when repeated: managers ignore a map request for a window
// they manage.
constexpr std::uint32_t kMapRetryMs = 500;
// How long at most a window that stays on top and is shown by the manager
// is kept invisible (an empty shape) while it is not seen in its place.
// Managers place a window while showing it, within a few of their main-loop
// turns, and put it back within a few more when asked; one that has not by
// then is not kept from showing the window any longer.
constexpr std::uint32_t kHiddenInPlaceMs = 1000;
// How long after a window is shown, or moved by the manager, its place is
// looked at: long enough for the manager to have finished placing it.
constexpr std::uint32_t kPlaceLookMs = 100;
// How many times the manager is asked to put a window back: once as the
// ICCCM has it (a configure request), and once more, where the manager
// supports it, as the EWMH has it (_NET_MOVERESIZE_WINDOW), which some
// managers honour for floating windows where they pass over the first.
constexpr int kPlaceRequests = 2;
// How many times a window the manager moved after it had been seen in its
// place is asked back, kPlaceRequests at a time, for as long as it is shown.
// AfterStep moves every window out of the way of its modules' windows (the
// Wharf's buttons) whenever one of these appears or changes size, seconds
// after the program's windows were placed; asked, it puts the window back.
// A manager that moves the window once more than this is learned to keep
// places of its own, and the window is taken from it: the program never
// goes on putting back what the manager goes on moving.
constexpr int kLateMovesPutBack = 2;
// How many times the program puts back a window shown without the manager
// that the manager moved as it let go of it.
constexpr int kUnmanagedReplaces = 2;
// How long at most a window that stays on top is held back while the frames
// of the windows shown before it are not known: what the manager does to
// the backdrop's frame tells what it will do to this window, and a manager
// that shows no backdrop at all must not keep the main window away long.
constexpr std::uint32_t kMapHoldMs = 1000;

// The stacking order (Stacking) -----------------------------------------------

// How long after a restack the order is read: a manager restacks several
// windows in a row, and the order between two of its requests means nothing.
constexpr std::uint32_t kOrderSettleMs = 50;
// How long the manager has to put the order right once asked; the first look
// after that judges whether it did.
constexpr std::uint32_t kOrderAnswerMs = 250;
// The program raises its unmanaged windows again at most this many times in
// this while: a manager that answers each raise with one of its own must not
// keep both busy.
constexpr int kRaisesPerWhile = 2;
constexpr std::uint32_t kRaiseWhileMs = 1000;

// Windows taken from the manager (Handover) -----------------------------------

// How long the program waits for the manager to let go of a window it
// withdraws before it shows the window without the manager all the same:
// a manager that never lets go must not keep the window hidden.
constexpr std::uint32_t kHandOverMs = 300;
// How many times a window shown without the manager that someone else hides
// is shown again: a manager may still hide it as the last step of letting
// go, but one that goes on hiding it is not fought.
constexpr int kUnmanagedRemaps = 2;

// The keyboard focus (Focus) --------------------------------------------------

// How long after the program lost the focus, or asked for it, it looks
// whether anyone has it: long enough for a manager to finish handing the
// focus on, short enough that a key typed right after is not lost.
constexpr std::uint32_t kFocusCheckDelayMs = 100;
// How many times, that far apart, the focus is looked at again while the
// keys are away from the window that should have them, some three seconds:
// between two managers, or between a manager's map and its frame's, the
// window is mapped but not yet viewable for a while, and a manager whose
// focus follows the pointer may hand the focus to nobody again as the
// pointer moves on.
constexpr int kFocusChecksWhileAway = 30;
// How long after a window of the program was hidden a focus that the
// manager gives a window of its own (no client's: see BelongsToClient) is
// taken back, where the manager says nothing of its active window. aewm++,
// when a window goes away, focuses a window of its own first and then the
// topmost window with a title bar, which the program's windows ask not to
// have: the keys would stay with its window. It does so in the turn of its
// loop that hears of the hide, which a loaded machine may put off by a
// second or more; a window of the manager's that takes the keys later is
// one the user chose (a menu, a launcher).
constexpr std::uint32_t kManagerFocusAfterHideMs = 3000;

}  // namespace abc::x11::wm
