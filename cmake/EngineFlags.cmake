# The engine's output is compared sample by sample with an independent implementation,
# so floating-point evaluation must follow the source exactly: no contraction into FMA,
# no value-changing optimisations.
add_library(kelto_engine_flags INTERFACE)
target_compile_options(kelto_engine_flags INTERFACE
  $<$<CXX_COMPILER_ID:GNU,Clang>:-ffp-contract=off -fno-fast-math>
  $<$<CXX_COMPILER_ID:MSVC>:/fp:precise>)
