# Fails unless `nm -D --defined-only` on the library lists the statistics
# model's operations and statics.
execute_process(COMMAND nm -D --defined-only -C ${LIB} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIB}")
endif()
foreach(member
    "KROBStatisticModel::initialize()" "KROBStatisticModel::doPrepass()"
    "KROBStatisticModel::doPass(long)" "KROBStatisticModel::doPassWithoutStats()"
    "KROBStatisticModel::checkState()" "KROBStatisticModel::printResult()"
    "KROBStatisticModel::keepExtremeValues()" "KROBStatisticModel::retrieveFields()"
    "KROBStatisticModel::initializeResult()" "KROBStatisticModel::DQS_randTime()"
    "KROBStatisticModel::eliminateDuplicateFields(KROArray<char*>*)"
    "KROBStatisticModel::pivDataInput" "KROBStatisticModel::pivStatFilter"
    "KROBStatisticModel::pivStatFldNames" "KROBStatisticModel::ivStat"
    "KROBStatisticModel::ivTotalNumRecords" "KROBStatisticModel::ivLastStatPass"
    "KROBStatisticModel::ivSeed" "KROBStatisticModel::pivResult")
  string(FIND "${symbols}" "${member}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "not exported: ${member}")
  endif()
endforeach()
