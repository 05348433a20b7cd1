"""The tables that bench/compare.sh prints: columns as wide as their widest
cell, a rule above and below the heading and at the end."""


def print_table(head, rows, title=None):
    widths = [max(len(r[i]) for r in list(rows) + [head]) for i in range(len(head))]
    line = "  ".join("-" * w for w in widths)
    print()
    if title:
        print(title)
    print(line)
    print("  ".join(h.ljust(w) for h, w in zip(head, widths)))
    print(line)
    for r in rows:
        print("  ".join(c.ljust(w) for c, w in zip(r, widths)).rstrip())
    print(line)
