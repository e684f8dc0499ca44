#!/usr/bin/perl
# Prints a table as Perl's XBase module reads it, in the line form the
# xbase tests parse: "#" and the field names, then per record "-" (live)
# or "*" (deleted) and its values, tab-separated, in file order. Missing
# values are \N. XBase hands texts over as stored bytes; C and M values are
# decoded here from the code page given as second argument (e.g. cp1252).
use strict;
use warnings;
use Encode qw(decode);
use XBase;

my ($path, $encoding) = @ARGV;
die "usage: xbase_dump.pl TABLE ENCODING\n" unless defined $encoding;
my $table = XBase->new(name => $path) or die XBase->errstr;
binmode STDOUT, ':encoding(UTF-8)';

sub escape {
    my ($text) = @_;
    $text =~ s/\\/\\\\/g;
    $text =~ s/\t/\\t/g;
    $text =~ s/\n/\\n/g;
    $text =~ s/\r/\\r/g;
    $text =~ s/([\x00-\x1f])/sprintf('\\x%02x', ord $1)/ge;
    return $text;
}

my @names = $table->field_names;
my @types = $table->field_types;
print join("\t", '#', @names), "\n";
for my $n (0 .. $table->last_record) {
    my ($deleted, @values) = $table->get_record($n);
    die XBase->errstr unless defined $deleted;
    my @shown;
    for my $i (0 .. $#values) {
        my $v = $values[$i];
        if (!defined $v) {
            push @shown, '\\N';
        } elsif ($types[$i] eq 'C' || $types[$i] eq 'M') {
            push @shown, escape(decode($encoding, $v));
        } else {
            push @shown, escape("$v");
        }
    }
    print join("\t", $deleted ? '*' : '-', @shown), "\n";
}
