"""D-Bus values of the test services, as plain JSON-ready Python values."""


def plain(value):
    """A GLib.Variant as lists, dicts and scalars; "ay" becomes a list of byte
    values, so that a trailing NUL stays visible."""
    kind = value.get_type_string()
    if kind == "ay":
        return list(value.get_data_as_bytes().get_data())
    if kind == "v":
        return plain(value.get_variant())
    if kind.startswith("a{"):
        return {plain(e.get_child_value(0)): plain(e.get_child_value(1))
                for e in (value.get_child_value(i) for i in range(value.n_children()))}
    if value.is_container():
        return [plain(value.get_child_value(i)) for i in range(value.n_children())]
    return value.unpack()
