# bash completion for the ostinato tools: modder, scorelist, tonelist, rollcall, soundcheck,
# transcribe. Flags after -, song names after --song, formats after --patch_format, file
# names elsewhere. Installed once per command
# in bash-completion's folder, which loads it when a command is first completed; or source
# it from ~/.bashrc.

# The 25 song names, as the music text and --song name them.
_ostinato_songs="TitleIntro TitleThemeStart TitleThemeBuildup TitleThemeMain
TitleThemeBreakdown OverworldIntro OverworldTheme BattleTheme CaveItemFanfare TownIntro
TownTheme HouseTheme TownItemFanfare PalaceIntro PalaceTheme BossTheme PalaceItemFanfare
CrystalFanfare GreatPalaceIntro GreatPalaceTheme ZeldaTheme CreditsTheme
GreatPalaceItemFanfare TriforceFanfare FinalBossTheme"

# The flags of each tool, as its --help lists them, and the common ones of Abseil.
_ostinato_flags() {
  local common="--verbose -v --help --helpfull --version --stderrthreshold= --minloglevel="
  case $1 in
    modder) echo "--rom --output --patch --patch_format --dry_run --game_engine --apply $common" ;;
    scorelist) echo "--rom --song --list --game_engine --apply $common" ;;
    tonelist) echo "--rom --apply $common" ;;
    soundcheck) echo "--rom --music --song --midi --wav --svg --against --site --nsf --game_engine --synth --seconds --apply $common" ;;
    transcribe) echo "--song --rom --game_engine --voices --chords --tempo --apply $common" ;;
    rollcall) echo "--rom --apply $common" ;;
  esac
}

_ostinato_complete() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=
  [ "$COMP_CWORD" -gt 0 ] && prev=${COMP_WORDS[COMP_CWORD-1]}
  local command=${COMP_WORDS[0]##*/}
  local IFS=$'\n'
  COMPREPLY=()
  # --song NAME, --song=NAME (bash splits at '=' by COMP_WORDBREAKS)
  if [ "$prev" = "--song" ] || { [ "$prev" = "=" ] && [ "$COMP_CWORD" -gt 1 ] &&
                                 [ "${COMP_WORDS[COMP_CWORD-2]}" = "--song" ]; }; then
    IFS=$' \n' COMPREPLY=($(compgen -W "$_ostinato_songs" -- "$cur"))
    return
  fi
  # --patch_format FORMAT, --patch_format=FORMAT
  if [ "$prev" = "--patch_format" ] || { [ "$prev" = "=" ] && [ "$COMP_CWORD" -gt 1 ] &&
                                         [ "${COMP_WORDS[COMP_CWORD-2]}" = "--patch_format" ]; }; then
    [ "$cur" = "=" ] && cur=
    IFS=$' \n' COMPREPLY=($(compgen -W "bps ips" -- "$cur"))
    return
  fi
  if [ "$cur" = "=" ]; then cur=; fi
  if [[ $cur == -* ]]; then
    IFS=$' \n' COMPREPLY=($(compgen -W "$(_ostinato_flags "$command")" -- "$cur"))
    [[ ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null
    return
  fi
  compopt -o filenames 2>/dev/null
  COMPREPLY=($(compgen -f -- "$cur"))
}

complete -F _ostinato_complete modder scorelist tonelist rollcall soundcheck transcribe
