; A small Nullsoft setup that carries a payload behind its program, for the installer check.
; make_sample_setup.sh passes OUTFILE and PAYLOAD.
Unicode true
SetCompress off
OutFile "${OUTFILE}"
InstallDir "$TEMP\DraftixSampleSetup"
RequestExecutionLevel user
SilentInstall silent

Section
  SetOutPath "$INSTDIR"
  File "${PAYLOAD}"
SectionEnd
