#pragma once

// The events of the app-wide bus.

// The task pull runs (true before its request, false after it).
struct ShowIndicatorEvent {
    bool running = false;
};

// A task was completed from a row: offer the undo button.
struct ShowCancelButtonEvent {};

// The new-task input with this id takes the keyboard focus (true) or gives it up.
struct TodoInputFocusEvent {
    bool focus = false;
    int inputId = 0;
};

// The calendar shows and selects this date.
struct MoveCalendarEvent {
    int year = 0;
    int month = 0;
    int day = 0;
};

// The system back action while the calendar shows its back arrow.
struct BackEvent {};

// A Velk block's key tasks are all done.
struct CongratulationsAnimateEvent {};

// The immersive focus view closed.
struct ChangeImmersiveEvent {
    bool flag = false;
};
