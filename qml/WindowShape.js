.pragma library

// The window's shape for what it shows, and the folder grid's layout, which
// the grid itself and the window's shape for the grid both follow.

// The room around each tile of the grid, and along the grid's edges.
const gap = 8

// Tiles of about tileSize across in 4:3, as many columns as fit across,
// stretched so that the columns fill it.
function gridLayout(across, tileSize) {
    const columns = Math.max(1, Math.floor(across / (tileSize + gap)))
    const tileWidth = Math.floor(across / columns) - gap
    const tileHeight = Math.round(tileWidth * 3 / 4)
    return {
        columns: columns,
        tileWidth: tileWidth,
        tileHeight: tileHeight,
        cellWidth: tileWidth + gap,
        cellHeight: tileHeight + gap
    }
}

// The window's size for its content, within the desktop's room and never
// below the minimum. The content is one of
//   { width, height }       a medium's natural size: shown whole in at most
//                           80% of the room, never enlarged
//   { square: true }        a song: a square of at most 520
//   { tiles, tileSize }     the folder grid: as many columns as the files
//                           and 80% of the room allow, rows likewise
function windowShape(content, room, minimum) {
    if (content.square) {
        const side = Math.max(minimum.height, Math.min(520, 0.6 * room.height))
        return { width: side, height: side }
    }
    if (content.tiles !== undefined) {
        const count = Math.max(1, content.tiles)
        const tile = content.tileSize
        const columns = Math.min(gridLayout(0.8 * room.width - gap, tile).columns, count)
        const wide = Math.max(minimum.width, gap + columns * (tile + gap))
        // The grid's margins: one gap on the left, top and bottom.
        const laid = gridLayout(wide - gap, tile)
        const rows = Math.min(Math.max(1, Math.floor((0.8 * room.height - 2 * gap) / laid.cellHeight)),
                              Math.ceil(count / laid.columns))
        return { width: wide, height: Math.max(minimum.height, 2 * gap + rows * laid.cellHeight) }
    }
    const scale = Math.min(1, 0.8 * room.width / content.width, 0.8 * room.height / content.height)
    return {
        width: Math.max(minimum.width, Math.round(content.width * scale)),
        height: Math.max(minimum.height, Math.round(content.height * scale))
    }
}
