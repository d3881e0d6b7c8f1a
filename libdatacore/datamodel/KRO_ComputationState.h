// State handed to a computed field (and through it to its term and function)
// by the record source that owns it.
#ifndef KRO_DATAMODEL_KRO_COMPUTATIONSTATE_H
#define KRO_DATAMODEL_KRO_COMPUTATIONSTATE_H

enum KRO_ComputationState : int {
  KRO_STATE_DECLARE = 0,   // the record source was opened
  KRO_STATE_EVALUATE = 1,  // a record was read
  KRO_STATE_UNDO = 2,      // the record just evaluated was rejected by the record filter
  KRO_STATE_RESET = 3,     // the record source was rewound
  KRO_STATE_FREE = 4       // the record source was closed
};

#endif  // KRO_DATAMODEL_KRO_COMPUTATIONSTATE_H
