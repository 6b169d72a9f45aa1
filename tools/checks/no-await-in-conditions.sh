#!/usr/bin/env bash
# GCC 12 miscompiles a co_await written inside the condition of an if, while or switch (the
# coroutine crashes when it resumes). The console's coroutines await into a variable first;
# this check keeps it that way.
#
#   tools/checks/no-await-in-conditions.sh            every C++ source of the repository
#   tools/checks/no-await-in-conditions.sh FILE...    the files named
#
# A condition runs from its opening parenthesis to the matching closing one, over as many
# lines as it takes; comments and string and character literals are not read. Each offence is
# reported as FILE:LINE with the line the condition starts on. Exits 1 when there is one.
set -euo pipefail

if [ $# -eq 0 ]; then
  cd "$(dirname "$0")/../.."
  # The check's own test fixtures offend on purpose.
  mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h' ':!:tests/checks/fixtures/')
  set -- "${files[@]}"
fi

perl - "$@" <<'PERL'
use strict;
use warnings;

my @found;
for my $file (@ARGV) {
    open(my $in, '<', $file) or die "$file: $!\n";
    my $text = do { local $/; <$in> };
    close($in);
    my @lines = split(/\n/, $text);

    # Comments and literals become blanks, line feeds kept, so that offsets keep their lines.
    $text =~ s{ ( R"([^(\s]*)\(.*?\)\2"          # raw string literal
                | //[^\n]*                       # line comment
                | /\*.*?\*/                      # block comment
                | "(?:\\.|[^"\\\n])*"            # string literal
                | (?<!\w)'(?:\\.|[^'\\\n])+'     # character literal, not a digit separator
                ) }{ (my $blank = $1) =~ s/[^\n]/ /g; $blank }gsex;

    while ($text =~ /\b(?:if|while|switch)\s*(?:constexpr\s*)?\(/g) {
        my $start = $-[0];
        my $end = pos($text);
        for (my $depth = 1; $depth > 0 && $end < length($text); ++$end) {
            my $char = substr($text, $end, 1);
            $depth += $char eq '(' ? 1 : $char eq ')' ? -1 : 0;
        }
        next unless substr($text, $start, $end - $start) =~ /\bco_await\b/;
        my $line = 1 + (substr($text, 0, $start) =~ tr/\n//);
        push(@found, "$file:$line:$lines[$line - 1]");
    }
}
if (@found) {
    print "co_await inside a condition (await into a variable first):\n";
    print "$_\n" for @found;
    exit 1;
}
PERL
