#!/bin/sh
# Writes a call script of N calls (default 1000000) to standard output, the mix of
# bench/host_bench.cpp, for timing the tool from the command line:
#   sh bench/gen_calls.sh 1000000 > /tmp/million.calls
#   time build/pc98gfx run /tmp/million.calls > /dev/null
awk -v n="${1:-1000000}" 'BEGIN {
    print "open_display @ 1 @"; print "set_clip_window 0 0 639 399"
    for (i = 2; i < n; i++) {
        x = (i * 37) % 600; y = (i * 11) % 360; k = i % 8
        if (k == 0) print "set_color " (i % 16)
        else if (k <= 2) print "line_abs " x " " y " " (x + 20) " " (y + 9)
        else if (k == 3) print "move_abs " x " " y
        else if (k == 4) print "line_rel -7 12"
        else if (k == 5) print "get_color"
        else if (k == 6) print "text_cstr_abs 255 \"abc\" " x " " (y + 8)
        else print "plot_points 3 [" x " " y " 1 1 2 2]"
    }
}'
