om.class @Broken( {
