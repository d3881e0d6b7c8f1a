#ifndef KRO_CLUSTER_KROCLUSTERAPPLYHANDLE_H
#define KRO_CLUSTER_KROCLUSTERAPPLYHANDLE_H

// The scoring handle behind the opaque KROClusterApplyHandle of
// kroDemogrCluster.h. It owns all four objects. The result owns the field
// objects that model and feeder point to, so it is released last;
// kroDemogrClusterApply_close releases the assignment, the model, the feeder
// and the result in this order.

class KRODClusteringResult;
class KRODSingleRecordFeeder;
class KROSSegmentationModel;
struct KROModelAssignedCluster;

struct KROClusterApplyHandle {
  KROSSegmentationModel* model;
  KRODSingleRecordFeeder* feeder;  // the record source over the model's active fields
  KRODClusteringResult* result;    // read from the document
  KROModelAssignedCluster* assignment;  // filled by every fetch; made by the first, freed by close
};

#endif  // KRO_CLUSTER_KROCLUSTERAPPLYHANDLE_H
