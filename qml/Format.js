.pragma library

// Minutes and seconds always take two digits; hours appear only from one
// hour on and take as many digits as they need.
function clock(ms) {
    const total = Math.max(0, Math.floor(ms / 1000))
    const h = Math.floor(total / 3600)
    const m = Math.floor(total / 60) % 60
    const s = total % 60
    const mmss = (m < 10 ? "0" : "") + m + ":" + (s < 10 ? "0" : "") + s
    return h > 0 ? h + ":" + mmss : mmss
}

// A whole number in the user's locale.
function whole(n) {
    return Number(n).toLocaleString(Qt.locale(), "f", 0)
}

// A playback rate: whole rates without decimals, any other with two, so
// that 1.5 reads 1.50× beside 1.25× and 1.75×.
function rate(r) {
    const decimals = (r * 4) % 4 === 0 ? 0 : 2
    return Number(r).toLocaleString(Qt.locale(), "f", decimals) + "×"
}
