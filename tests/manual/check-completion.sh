#!/usr/bin/env bash
# Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
# check-completion.sh COMPLETION TRANSLATE: the bash completion, loaded as
# bash-completion loads it, completes kaviron's options and their values,
# and knows every long option kaviron's --help names.
set -uo pipefail
completion=$(realpath "$1")
translate=$(realpath "$2")
status=0

# What the completion offers for the words, the last one being completed.
offers()
{
	COMP_WORDS=(kaviron "$@")
	COMP_CWORD=$#
	COMP_LINE="kaviron $*"
	COMP_POINT=${#COMP_LINE}
	COMPREPLY=()
	_kaviron kaviron "${COMP_WORDS[COMP_CWORD]}" \
		"${COMP_WORDS[COMP_CWORD-1]}"
	echo "${COMPREPLY[*]}"
}

expect()
{
	local want=$1
	shift
	local got
	got=$(offers "$@")
	if [ "$got" != "$want" ]; then
		echo "kaviron $*<TAB>: offered '$got', wanted '$want'"
		status=1
	fi
}

if [ -f /usr/share/bash-completion/bash_completion ]; then
	source /usr/share/bash-completion/bash_completion
fi
source "$completion"
complete -p kaviron | grep -q -- '-F _kaviron' || {
	echo "kaviron has no completion function"
	exit 1
}

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder"
mkdir pictures
touch a.mng b.jng k2.so

expect "--format" --form
expect "--identify --info" --i
expect "png apng webp gif bits" --format ""
expect "png" --format p
expect "apng" --format a
expect "png apng webp gif bits" --format =
expect "gif" --format g
expect "--format --frame --frames" --f
expect "--max-frames --max-output" --max
expect "bits" --format = b
expect "fast default best" --compression ""
expect "default" --compression d
expect "best" --compression = b
expect "--compression --config" --co
# Folders come without their slash: -o filenames adds it when shown.
expect "pictures" -o ""
expect "pictures" --output-dir pi
expect "pictures" --frames ""
expect "pictures" --frames = pi
expect "a.mng" a
expect "-q" -V -q
expect "--verbose --version" --ver
expect "k2.so pictures" --addon ""
expect "a.mng" -- a

# Every long option of --help is offered.
for option in $("$translate" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
	case " $(offers --) " in
		*" $option "*) ;;
		*) echo "$option is not completed"; status=1 ;;
	esac
done
exit $status
