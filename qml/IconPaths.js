.pragma library

// Outlines on a 24 x 24 grid, stroked 2 units wide.
const paths = {
    "play": "M8 5 L19 12 L8 19 Z",
    "pause": "M6.5 5 H9.5 V19 H6.5 Z M14.5 5 H17.5 V19 H14.5 Z",
    "back": "M11 6 L4 12 L11 18 Z M20 6 L13 12 L20 18 Z",
    "fwd": "M4 6 L11 12 L4 18 Z M13 6 L20 12 L13 18 Z",
    "prev": "M6 5 V19 M18 6 L9 12 L18 18 Z",
    "next": "M18 5 V19 M6 6 L15 12 L6 18 Z",
    "volume": "M4 9 H8 L13 5 V19 L8 15 H4 Z M16 9.5 A3.5 3.5 0 0 1 16 14.5 M18.5 6.5 A7.5 7.5 0 0 1 18.5 17.5",
    "mute": "M4 9 H8 L13 5 V19 L8 15 H4 Z M16.5 9.5 L21.5 14.5 M21.5 9.5 L16.5 14.5",
    "subs": "M3 5 H21 V19 H3 Z M6 11 H11 M13 11 H18 M6 15 H9 M11 15 H18",
    "audio": "M12 17 V4 L18 7 M12 17 A3 3 0 1 1 6 17 A3 3 0 1 1 12 17",
    "full": "M4 9 V4 H9 M15 4 H20 V9 M20 15 V20 H15 M9 20 H4 V15",
    "unfull": "M9 4 V9 H4 M20 9 H15 V4 M15 20 V15 H20 M4 15 H9 V20",
    "copy": "M9 9 H20 V20 H9 Z M5 15 H4 V4 H15 V5",
    "scissors": "M3 6 A3 3 0 1 0 9 6 A3 3 0 1 0 3 6 M3 18 A3 3 0 1 0 9 18 A3 3 0 1 0 3 18 M8.1 8.1 L20 20 M8.1 15.9 L20 4",
    "picture": "M3 5 H21 V19 H3 Z M3 16 L8 11 L13 16 L16 13 L21 18 M14.5 9 A1.5 1.5 0 1 0 17.5 9 A1.5 1.5 0 1 0 14.5 9",
    "turn": "M20 12 A8 8 0 1 1 17.66 6.34 M18 2 V6.5 H13.5",
    "zoomIn": "M4 11 A7 7 0 1 0 18 11 A7 7 0 1 0 4 11 M16 16 L21 21 M8 11 H14 M11 8 V14",
    "zoomOut": "M4 11 A7 7 0 1 0 18 11 A7 7 0 1 0 4 11 M16 16 L21 21 M8 11 H14",
    "trash": "M4 7 H20 M9 7 V4 H15 V7 M6 7 L7 20 H17 L18 7 M10 11 V16 M14 11 V16",
    "edit": "M4 20 V16 L16 4 L20 8 L8 20 Z M13 7 L17 11",
    "loop": "M17 2 L21 6 L17 10 M3 11 V10 A4 4 0 0 1 7 6 H21 M7 22 L3 18 L7 14 M21 13 V14 A4 4 0 0 1 17 18 H3",
    "help": "M3 12 A9 9 0 1 0 21 12 A9 9 0 1 0 3 12 M9.1 9 A3 3 0 0 1 14.9 10 C14.9 12 12 12.5 12 14 M12 17.5 V17.6",
    "grid": "M4 4 H10 V10 H4 Z M14 4 H20 V10 H14 Z M4 14 H10 V20 H4 Z M14 14 H20 V20 H14 Z",
    "music": "M9 18 V6 L20 4 V16 M9 18 A3 3 0 1 1 3 18 A3 3 0 1 1 9 18 M20 16 A3 3 0 1 1 14 16 A3 3 0 1 1 20 16"
}

const filled = { "play": true, "pause": true, "back": true, "fwd": true }

// Empty for a name outside the set, so that it draws nothing; names such as
// "toString" are not icons either.
function path(name) {
    return Object.prototype.hasOwnProperty.call(paths, name) ? paths[name] : ""
}

function isFilled(name) {
    return Object.prototype.hasOwnProperty.call(filled, name)
}
